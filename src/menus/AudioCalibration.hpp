// The audio offset's calibration: a metronome of 16 clicks the player taps along with (a mouse
// click, Space or a touch), and a visual-only check (a tile that flashes) for the display's lag.
//
// Contract:
// - `EvaluateTaps` takes each tap's offset from its click in milliseconds (positive: late) and
//   keeps the taps within max(3 x the median absolute deviation x 1.4826, 25 ms) of the median,
//   so a stray tap does not move the result. The result is the median and the standard deviation
//   of the kept taps; it is usable with at least half the clicks tapped (8 of 16) after outliers.
// - The screen measures taps with the song clock the game plays by (the menu's audio player, the
//   stored offset already applied), so the value it suggests is the stored offset plus the median,
//   clamped to -500 ... +500; "Apply" stores it as `audioOffsetMs` and applies it at once.
// - Each click takes at most one tap (the nearest one within half a beat); taps between clicks
//   count for none. A run ends one beat after its last click.
// - Visual mode plays no sound; its median is the display's lag plus the player's own, shown for
//   information and not applied.
//
// Object names: "CalibrationScreen" (the backdrop, under the settings panel's parent), "Box",
// "Title", "Hint", "Beat" (the flashing tile), "Progress", "Result", "ButtonStart",
// "ButtonVisual", "ButtonApply", "ButtonBack", "TapArea".
#pragma once

#include <functional>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "platform/engine/PointerEvents.hpp"
#include "platform/input/EventSystem.hpp"

namespace Engine {
class AudioSource;
namespace UI {
class Image;
class Text;
class Button;
}  // namespace UI
}  // namespace Engine

namespace Lumenrun {

struct CalibrationResult {
    int Taps = 0;  // taps given
    int Used = 0;  // kept after outliers
    double MedianMs = 0;
    double SpreadMs = 0;  // standard deviation of the kept taps
    bool Usable = false;
};

CalibrationResult EvaluateTaps(const std::vector<double>& offsetsMs, int clicks);

class AudioCalibration : public ReceiverComponentOf<Engine::KeyPressedSignal>,
                         public Engine::IPointerDownHandler {
public:
    static constexpr int kClicks = 16;
    static constexpr double kInterval = 0.5;    // seconds between clicks (120 per minute)
    static constexpr double kFirstClick = 1.0;  // two beats of lead-in

    // Builds the hidden screen under `parent`; `applied` is called after "Apply" stored a value.
    static AudioCalibration& Build(Engine::Context& ctx, Engine::Transform& parent,
                                   std::function<void()> applied);

    // Starts a run: with sound, or the visual-only check.
    void Begin(bool visual);
    void Show();
    // A tap now (the pointer, Space and the tests call it).
    void Tap();
    bool Running() const { return running_; }
    const CalibrationResult& Result() const { return result_; }
    int Suggested() const { return suggested_; }
    void Apply();
    // Called when a run begins (the menu stops its preview song).
    std::function<void()> OnBegin;

    void HandleSignal(const Engine::KeyPressedSignal& signal) override;
    void OnPointerDown(Engine::PointerEventData& eventData) override;

protected:
    void Update() override;
    void OnDisable() override;

private:
    double Position() const;
    void Finish();
    void ShowResult();

    Engine::AudioSource* audio_ = nullptr;
    Engine::UI::Image* beat_ = nullptr;
    Engine::UI::Text* hint_ = nullptr;
    Engine::UI::Text* progress_ = nullptr;
    Engine::UI::Text* resultText_ = nullptr;
    Engine::GameObject* apply_ = nullptr;
    std::function<void()> applied_;
    bool running_ = false;
    bool visual_ = false;
    std::vector<double> offsets_;
    std::vector<bool> tapped_;
    CalibrationResult result_;
    int suggested_ = 0;
};

}  // namespace Lumenrun
