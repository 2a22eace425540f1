// The player's finger: relative steering of the hero and the first touch that starts the run.
//
// - It receives the interface's pointer-down and drag events (Engine::EventSystem) on the input
//   surface it sits on; positions are screen pixels, origin at the bottom-left corner.
// - Touches are ignored until the song is loaded (SignalTrackLoaded); 0.6 s after it the hint
//   (`InputLine`) is shaken.
// - A pointer-down remembers the hero's x and the finger's position; a drag (of a pointer-down
//   taken after loading: a finger held down through the loading has no start to steer from) puts
//   the hero at
//   that x plus the finger's travel in pixels x `densityScale` x `Sensitivity`, where
//   `densityScale` maps half the main camera's width onto `GameSettings.MaxXAmplitude`. Not
//   clamped: the finger can steer past the lane's edges. The scale follows the screen's size (a
//   resize, fullscreen): it is checked at every pointer-down and drag, and a drag that sees a new
//   size steers on from where the hero is, at the new scale.
// - The first pointer-down of an attempt hides the hint panel (the hint's parent) and sends
//   SignalStartGame; a second chance (CODE_CONTINUE) starts a new attempt. Game over hides the hint.
// - Every device steers through one seam, `SteerTo(x)`, the only write of the hero's x: block
//   judging, perfect lines and the autoplay bot see the same x whatever moved it.
// - Keys (KeyPressedSignal / KeyReleasedSignal): Left / A and Right / D step one lane position
//   (`StepLane`): the hero glides there over `StepSeconds` (out-quadratic) of real time; held, the
//   step repeats after `RepeatDelaySeconds`, then every `RepeatSeconds`, so the lane (4 steps with
//   5 positions) is crossed within one beat at 180 BPM. The positions are the level's
//   (`GameSettings.XSteps` over +-`MaxXAmplitude`); with `LaneSnap` (stored preference "laneSnap",
//   PlayerPreferences::LaneSnapKey, read at start; on by default) a step goes to the next position beyond the
//   hero's x, without it the hero moves by one position's spacing from where it is; a step never leaves the
//   lane. A step that starts while one is under way continues from that step's target. Space and Return start
//   the run, as the first touch does.
// - A game controller (PadButtonSignal / PadAxisSignal): the d-pad's left and right and the
//   shoulder buttons step like the keys; A starts the run; the left stick puts the hero at
//   stick x `MaxXAmplitude` x `Sensitivity` (absolute; the full stick range spans what a drag
//   across the whole screen does), values within `StickDeadZone` of the centre counting as the
//   centre and the rest rescaled to 0 .. 1; a stick resting in the dead zone sends nothing.
// - Keys and controller are ignored until the song is loaded and while the game time is stopped
//   (the run paused). A drag or the stick ends a key step under way.
// - The hint text (`InputHint`) follows the last device used: `PointerHint`, `KeysHint`, `PadHint`.
// Main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/PointerEvents.hpp"
#include "platform/input/EventSystem.hpp"

namespace Engine {
class Transform;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Lumenrun {

class InputController
    : public ReceiverComponentOf<SignalTrackLoaded, SignalGame, SignalSecondChance, Engine::KeyPressedSignal,
                                 Engine::KeyReleasedSignal, Engine::PadButtonSignal, Engine::PadAxisSignal>,
      public Engine::IPointerDownHandler,
      public Engine::IDragHandler {
public:
    enum class Device { POINTER, KEYS, PAD };
    static constexpr float StepSeconds = 0.07f;
    static constexpr float RepeatDelaySeconds = 0.14f;
    static constexpr float RepeatSeconds = 0.03f;
    static constexpr float StickDeadZone = 0.15f;

    // The hint's text, set to the last device's hint. May be null.
    Engine::UI::Text* InputHint = nullptr;
    std::string PointerHint = "click and drag left and right to steer";
    std::string KeysHint = "\u2190 \u2192  or  A D  to steer,  Space to start";
    std::string PadHint = "stick or d-pad to steer,  A to start";
    bool LaneSnap = true;

    // The steering hint; its object's parent is the hint panel. May be null.
    Engine::UI::Image* InputLine = nullptr;
    float Sensitivity = 1.0f;
    // Opacity the hint fades to when it is shaken.
    float fadeValue = 0.5f;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;

    // The steering seam: puts the hero at lateral position `x` (y and z stay).
    void SteerTo(float x);
    // One lane position left (direction < 0) or right (> 0), eased.
    void StepLane(int direction);
    // The left stick's x (-1 .. 1, before the dead zone).
    void SteerStick(float value);
    // The lateral position of lane step `step` (0 .. XSteps - 1).
    float LaneX(int32_t step) const;
    Device LastDevice() const { return lastDevice; }
    // Where the key step under way ends; none moving: the hero's x.
    float StepTarget() const;

    bool IsLoaded() const { return isLoaded; }
    bool IsFirstTap() const { return isFirstTap; }
    float DensityScale() const { return densityScale; }

    void HandleSignal(const SignalTrackLoaded& signal) override;
    void HandleSignal(const SignalGame& signal) override;
    void HandleSignal(const SignalSecondChance& signal) override;
    void HandleSignal(const Engine::KeyPressedSignal& signal) override;
    void HandleSignal(const Engine::KeyReleasedSignal& signal) override;
    void HandleSignal(const Engine::PadButtonSignal& signal) override;
    void HandleSignal(const Engine::PadAxisSignal& signal) override;

protected:
    void Start() override;
    void Update() override;

private:
    // Recomputes the scale from the camera's width; true when it changed.
    bool UpdateDensityScale();
    void ChangeX(Engine::Vector2 position);
    void CheckStartGame();
    void ShakeInputLine();
    // Keys and controller steer now: the song is loaded and the game time runs.
    bool Steerable() const;
    void Used(Device device);
    // A steering key or button (`source`) went down or up; `direction` -1 left, +1 right.
    void Hold(int32_t source, int direction, bool down);

    Engine::Transform* hero = nullptr;
    int32_t cameraHalfWidth = 0;
    float densityScale = 0.0f;
    bool isFirstTap = false;
    bool isLoaded = false;
    bool hasTouch = false;
    float heroStartX = 0.0f;
    Engine::Vector2 startPosition{};
    Device lastDevice = Device::POINTER;
    // The key step under way.
    bool stepping = false;
    float stepFrom = 0.0f, stepTo = 0.0f, stepElapsed = 0.0f;
    // Held steering keys and buttons, by side; the side that repeats and its countdown.
    std::set<int32_t> heldLeft, heldRight;
    int repeatDirection = 0;
    float repeatLeft = 0.0f;
    bool stickOut = false;  // the stick was outside the dead zone at its last report
};

}  // namespace Lumenrun
