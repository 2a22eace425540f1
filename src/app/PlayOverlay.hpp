// A stand-in for the play scene's HUD and finish screen, for the player at the window; it goes
// away when those screens exist.
//
// - Until the song is loaded (SignalTrackLoaded): "LOADING" in the middle of the screen.
// - During play: the score (empty until the first tile is judged) and the multiplier ("x" and the
//   multiplier, empty at x1) at the top, read from DataGameSession on every SignalAddScore; a
//   short "PERFECT" flash on each perfect SignalPerfectLine.
// - At SignalGame GAMEOVER: a result panel over the whole screen with the song's title and artist,
//   the score, the stars (0-3, the thresholds GameController::StarsFor uses), the orbs collected
//   and "click to play again". After `ReplayDelaySeconds`, a click on the panel or Space reloads the
//   play scene for the same song (Session.SelectedSongId stays). The result is logged as
//   "Result: score N, stars S, orbs O".
// - Esc goes back to the menu at any time; so does the result panel's "Menu" button.
#pragma once

#include <cstdint>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/input/EventSystem.hpp"

namespace Engine {
class Context;
class GameObject;
namespace UI {
class Button;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Lumenrun {
class GameController;
}

namespace Glowdash::App {

class PlayOverlay
    : public Lumenrun::ReceiverComponentOf<Lumenrun::SignalTrackLoaded, Lumenrun::SignalAddScore,
                                           Lumenrun::SignalPerfectLine, Lumenrun::SignalGame,
                                           Engine::KeyPressedSignal> {
public:
    static constexpr float ReplayDelaySeconds = 0.6f;
    static constexpr int32_t StarCount = 3;

    Lumenrun::GameController* controller = nullptr;
    Engine::UI::Text* TextLoading = nullptr;
    Engine::UI::Text* TextScore = nullptr;
    Engine::UI::Text* TextMultiplier = nullptr;
    Engine::UI::Text* TextPerfect = nullptr;
    Engine::GameObject* ResultPanel = nullptr;
    Engine::UI::Button* ButtonReplay = nullptr;
    Engine::UI::Text* TextTitle = nullptr;
    Engine::UI::Text* TextArtist = nullptr;
    Engine::UI::Text* TextResultScore = nullptr;
    Engine::UI::Text* TextOrbs = nullptr;
    Engine::UI::Text* TextReplay = nullptr;
    Engine::UI::Text* Stars[StarCount] = {};

    // Stars lit on the result panel (0 until the run is over).
    int32_t LitStars() const { return litStars; }
    bool CanReplay() const { return canReplay; }
    // Reloads the play scene, once the result has been shown long enough.
    void Replay();

    void HandleSignal(const Lumenrun::SignalTrackLoaded& signal) override;
    void HandleSignal(const Lumenrun::SignalAddScore& signal) override;
    void HandleSignal(const Lumenrun::SignalPerfectLine& signal) override;
    void HandleSignal(const Lumenrun::SignalGame& signal) override;
    void HandleSignal(const Engine::KeyPressedSignal& signal) override;

private:
    void ShowResult();

    int32_t litStars = 0;
    bool canReplay = false;
    bool replaying = false;
};

// Builds the overlay's canvas (drawn over the input surface) for the play scene's controller.
PlayOverlay& CreatePlayOverlay(Engine::Context& ctx, Lumenrun::GameController& controller);

}  // namespace Glowdash::App
