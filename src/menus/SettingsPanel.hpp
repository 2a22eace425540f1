// The settings panel of the menu: a dimmed full-screen backdrop with one box of rows, each row a
// setting stored in the preferences (text values by key) the moment the player changes it.
//
// Contract:
// - Rows are added in one call each and appear in the order added: `AddSteps` (a whole number
//   with - and + buttons, shown with its unit), `AddToggle` ("ON"/"OFF"), `AddChoice` (< and >
//   cycle through named values) and `AddAction` (a button that runs something). The box grows
//   with its rows.
// - A row shows the stored value; a stored value it cannot show (not a number, out of range, not
//   one of the choices) shows the default, with a warning (PlayerPreferences::ReadInt). Changing
//   a row writes the preference and then calls the row's `onChange` with the new value.
// - `Open` refreshes every row from the preferences and shows the panel; `Close`, the close
//   button, a tap on the backdrop and Esc hide it (Esc closes an open sub-screen first).
//
// Object names (scripts and tests use them): "SettingsPanel" (the backdrop), "Box", "Title",
// "ButtonClose", one "Row_<key>" per row (for actions "Row_<name>") with "Label", "Value" and the
// buttons "ButtonMinus"/"ButtonPlus" (steps), "ButtonToggle" (toggle), "ButtonPrev"/"ButtonNext"
// (choice) or "Button" (action).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "platform/input/EventSystem.hpp"

namespace Engine {
class GameObject;
namespace UI {
class RectTransform;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Lumenrun {

class SettingsPanel : public ReceiverComponentOf<Engine::KeyPressedSignal> {
public:
    struct Choice {
        std::string value;  // stored
        std::string text;   // shown
    };

    // Builds the hidden panel under `parent` (a full-screen rect of the menu's canvas).
    static SettingsPanel& Build(Engine::Context& ctx, Engine::Transform& parent);

    SettingsPanel& AddSteps(const std::string& key, const std::string& label, int min, int max, int step,
                            int defaultValue, const std::string& unit,
                            const std::function<void(int)>& onChange = {});
    SettingsPanel& AddToggle(const std::string& key, const std::string& label, bool defaultValue,
                             const std::function<void(bool)>& onChange = {});
    SettingsPanel& AddChoice(const std::string& key, const std::string& label,
                             const std::vector<Choice>& choices, const std::string& defaultValue,
                             const std::function<void(const std::string&)>& onChange = {});
    SettingsPanel& AddAction(const std::string& name, const std::string& label, const std::string& buttonText,
                             std::function<void()> onClick);

    void Open();
    void Close();
    bool IsOpen() const;
    // Shows every row's stored value again (after something else changed a preference).
    void Refresh();

    // A screen opened from a row (the calibration): Esc closes it before the panel.
    void AddSubScreen(Engine::GameObject* screen) { subScreens_.push_back(screen); }

    void HandleSignal(const Engine::KeyPressedSignal& signal) override;

    // Rows kept by the panel: how to read the stored value back into the row.
    struct Row {
        std::function<void()> refresh;
    };

private:
    Engine::UI::RectTransform& NewRow(const std::string& name, const std::string& label);
    void Relayout();

    Engine::Context* ctx_ = nullptr;
    Engine::UI::RectTransform* box_ = nullptr;
    std::vector<Row> rows_;
    std::vector<Engine::GameObject*> subScreens_;
    int rowCount_ = 0;
};

}  // namespace Lumenrun
