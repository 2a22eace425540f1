// One icon of the skin shop's roll: the picture of the skin, the frame shown while it is in focus
// (`Selector`), the mark of the equipped skin (`EquippedSelector`) and, when present, the lock
// shown on a skin the player does not own yet (`Locked`). The controller binds the button to
// putting the skin in focus.
#pragma once

#include "platform/engine/GameObject.hpp"

namespace Engine::UI {
class Button;
class Image;
}  // namespace Engine::UI

namespace Lumenrun {

class UISkinItem : public Engine::Component {
public:
    Engine::UI::Button* Button = nullptr;
    Engine::GameObject* Selector = nullptr;
    Engine::GameObject* EquippedSelector = nullptr;
    Engine::UI::Image* Icon = nullptr;
    Engine::GameObject* Locked = nullptr;  // may be absent
};

}  // namespace Lumenrun
