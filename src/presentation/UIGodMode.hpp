// The god-mode button of content-tool builds: shown while the game controller's
// `ButtonGodModeVisible` is set, labelled with its `ButtonTextGodMode`; a press calls
// `OnClickGodMode` (which toggles `IsGodMode` and the label).
#pragma once

#include "platform/engine/GameObject.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class GameController;

class UIGodMode : public Engine::Component {
public:
    GameController* controller = nullptr;
    Engine::GameObject* Button = nullptr;
    Engine::UI::Text* Label = nullptr;

    void OnClick();

protected:
    void Update() override;
};

}  // namespace Lumenrun
