/*
 * Builds list rows and fills them with text. CreateViewsHolder makes a row's objects and wires its
 * click once, while UpdateViewsHolder writes the title for the index the holder carries at that
 * moment. A holder can be reused for another item, so creation ignores the item index.
 */
#include "content/ContentToolListAdapter.hpp"

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun::UI::Lists {

// A child that is not found leaves its pointer null, and both users of these pointers test for
// that.
void MyListItemViewsHolder::CollectViews() {
    if (Engine::Transform* title = root->transform().Find("TitleText"))
        titleText = title->gameObject().GetComponent<Engine::UI::Text>();
    if (Engine::Transform* background = root->transform().Find("BackgroundImage"))
        button = background->gameObject().GetComponent<Engine::UI::Button>();
}

std::string ContentToolListAdapter::RowText(int32_t index, const std::string& title) {
    return "#" + std::to_string(index) + " " + title;
}

std::unique_ptr<Engine::UI::ListViewsHolder> ContentToolListAdapter::CreateViewsHolder(
    int32_t /*itemIndex*/) {
    auto holder = std::make_unique<MyListItemViewsHolder>();
    if (ItemPrefab && *ItemPrefab)
        holder->root = &GetContext().Instantiate(*ItemPrefab, &Content());
    else
        holder->root = &GetContext().CreateGameObject("Item", &Content());
    holder->rect = holder->root->GetComponent<Engine::UI::RectTransform>();
    if (holder->rect == nullptr) holder->rect = &holder->root->AddComponent<Engine::UI::RectTransform>();
    // Has to run before the button test below, because it sets holder->button.
    holder->CollectViews();
    if (holder->button != nullptr) {
        MyListItemViewsHolder* row = holder.get();
        // Captures the holder, not the index: a row first used for item 3 and now showing item 12
        // sends 12. The raw pointer requires the holder to outlive this listener.
        holder->button->onClick.AddListener(
            [this, row] { GetContext().Signals().Send(Lumenrun::SignalOnClickedItem(row->ItemIndex)); });
    }
    return holder;
}

void ContentToolListAdapter::UpdateViewsHolder(Engine::UI::ListViewsHolder& holder) {
    auto& row = static_cast<MyListItemViewsHolder&>(holder);
    const auto index = static_cast<std::size_t>(row.ItemIndex);
    // A negative ItemIndex turns into a huge std::size_t and fails this test too; the row then
    // keeps its earlier text.
    if (row.titleText != nullptr && index < Data.Count())
        row.titleText->SetText(RowText(row.ItemIndex, Data[index].title));
}

}  // namespace Lumenrun::UI::Lists
