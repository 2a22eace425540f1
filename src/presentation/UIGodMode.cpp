/*
 * Polls the controller every frame and copies its visibility flag and label text to the button,
 * touching the widgets only where they differ, while presses are forwarded only when the flag is
 * set.
 */
#include "presentation/UIGodMode.hpp"

#include "gameplay/GameController.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

void UIGodMode::OnClick() {
    if (controller != nullptr && controller->ButtonGodModeVisible) controller->OnClickGodMode();
}

void UIGodMode::Update() {
    if (controller == nullptr || Button == nullptr) return;
    if (Button->ActiveSelf() != controller->ButtonGodModeVisible)
        Button->SetActive(controller->ButtonGodModeVisible);
    if (Label != nullptr && Label->GetText() != controller->ButtonTextGodMode)
        Label->SetText(controller->ButtonTextGodMode);
}

}  // namespace Lumenrun
