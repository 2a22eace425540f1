// The content tool's list: a recycling scroll list of ContentItemModel rows. Each row shows "#",
// the row's index, a blank and the title; a click on the row's "BackgroundImage" button sends
// SignalOnClickedItem with the row's index.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Template.hpp"
#include "platform/ui/ListView.hpp"

namespace Engine::UI {
class Button;
class Text;
}  // namespace Engine::UI

// `Lumenrun::UI::Lists`: a namespace `UI` at global scope would collide with OpenSSL's `UI` type.
namespace Lumenrun::UI::Lists {

struct ContentItemModel {
    std::string title;
};

class MyListItemViewsHolder : public Engine::UI::ListViewsHolder {
public:
    // The row's children "TitleText" and "BackgroundImage".
    Engine::UI::Text* titleText = nullptr;
    Engine::UI::Button* button = nullptr;
    void CollectViews() override;
};

class ContentToolListAdapter : public Engine::UI::ListView {
public:
    // The row template (a root with the children "TitleText" and "BackgroundImage").
    std::shared_ptr<const Engine::Template> ItemPrefab;
    Engine::UI::ListData<ContentItemModel> Data{*this};

    static std::string RowText(int32_t index, const std::string& title);

protected:
    std::unique_ptr<Engine::UI::ListViewsHolder> CreateViewsHolder(int32_t itemIndex) override;
    void UpdateViewsHolder(Engine::UI::ListViewsHolder& holder) override;
};

}  // namespace Lumenrun::UI::Lists
