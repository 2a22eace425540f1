// The play scene's HUD, second-chance screen, finish screen and pause panel, assembled from the
// components of src/presentation/ on one canvas ("HUD", drawn over the input surface), in the
// play scene's neon look. Interface versions 1 and 2 show the progress bar with three stars at the
// top (version 2 in the magenta accent), version 3 the percentage bar at the bottom.
//
// Object paths scripts and the bot use (under "HUD"): "ButtonPause", "SecondChance/ButtonContinue",
// "SecondChance/ButtonCancel", "FinishPanel/ButtonNext", "FinishPanel/PanelDoubleOrbs/
// ButtonDoubleOrbs", "FinishPanel/ButtonRestart", "FinishPanel/ButtonMenu", "FinishPanel/
// ButtonShare", "PausePanel/Buttons/ButtonResume", "PausePanel/Buttons/ButtonPauseRestart",
// "PausePanel/Buttons/ButtonPauseMenu". Only buttons take pointer events; every other image lets
// the steering drag through to the input surface.
#pragma once

namespace Engine {
class Context;
}

namespace Lumenrun {
class GameController;
class UIController;
class UIFinishScreen;
class UIPause;
class UISecondChance;
}  // namespace Lumenrun

namespace Glowdash::App {

struct PlayHud {
    Lumenrun::UIController* controller = nullptr;
    Lumenrun::UISecondChance* secondChance = nullptr;
    Lumenrun::UIFinishScreen* finish = nullptr;
    Lumenrun::UIPause* pause = nullptr;
};

inline constexpr const char* HudCanvasName = "HUD";

PlayHud CreatePlayHud(Engine::Context& ctx, Lumenrun::GameController& controller);

}  // namespace Glowdash::App
