// The running score and the multiplier of the play scene's HUD, each with a short scale pulse when
// it changes.
//
// - When it wakes, both texts are emptied (`ClearState`).
// - `UpdateScore(score)`: the score as a plain decimal integer, then a pulse of `TextScore` to
//   `AddScoreScale`.
// - `UpdateMultiplier(m)`: 1 empties the multiplier text without a pulse (x1 is never shown);
//   otherwise "x" and m, then a pulse of `TextMultiplier` to `ChangeMultiplierScale`.
// - A pulse scales the text's object to the peak over `ScaleDuration` / 2 and back to 1 over
//   `ScaleDuration` / 2; a pulse started while another runs leaves the earlier one running.
#pragma once

#include <cstdint>

#include "platform/engine/GameObject.hpp"
#include "platform/engine/Math.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class UIScorePanel : public Engine::Component {
public:
    Engine::Vector3 AddScoreScale{1.2f, 1.2f, 1.2f};
    Engine::Vector3 ChangeMultiplierScale{1.5f, 1.5f, 1.5f};
    float ScaleDuration = 1.0f;
    Engine::UI::Text* TextScore = nullptr;
    Engine::UI::Text* TextMultiplier = nullptr;

    void UpdateScore(int64_t score);
    void UpdateMultiplier(int32_t multiplier);
    void ClearState();

protected:
    void Awake() override { ClearState(); }

private:
    void IncrementScale(Engine::Transform& rect, Engine::Vector3 scale);
};

}  // namespace Lumenrun
