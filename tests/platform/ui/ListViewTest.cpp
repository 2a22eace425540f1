#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/input/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/ListView.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using namespace Engine::UI;
using TestSupport::HeadlessEngine;

namespace {

class RowHolder : public ListViewsHolder {
public:
    Text* title = nullptr;
    void CollectViews() override { title = root->GetComponent<Text>(); }
};

// A list of numbered items; rows show "item N".
class NumberList : public ListView {
public:
    std::vector<int> items;
    int created = 0;
    int binds = 0;
    float tallItem = -1;  // index 3 gets this size when >= 0

protected:
    std::unique_ptr<ListViewsHolder> CreateViewsHolder(int32_t) override {
        ++created;
        auto h = std::make_unique<RowHolder>();
        h->root = &GetContext().CreateGameObject("Row", &Content());
        h->root->AddComponent<RectTransform>();
        h->root->AddComponent<Text>();
        return h;
    }
    void UpdateViewsHolder(ListViewsHolder& holder) override {
        ++binds;
        static_cast<RowHolder&>(holder).title->SetText(
            "item " + std::to_string(items.at(static_cast<std::size_t>(holder.ItemIndex))));
    }
    float GetItemSize(int32_t index) const override {
        return index == 3 && tallItem >= 0 ? tallItem : DefaultItemSize;
    }
};

struct ListFixture {
    HeadlessEngine engine{0.25};
    NumberList* list = nullptr;
    explicit ListFixture(int count, float spacing = 0) {
        engine->GetScreen().SetSize(400, 1000);
        auto& canvasObject = engine->CreateGameObject("Canvas");
        auto& canvas = canvasObject.AddComponent<Canvas>();
        canvas.ScaleWithScreenSize = false;
        canvasObject.AddComponent<RectTransform>();
        auto& view = engine->CreateGameObject("List", &canvasObject.transform());
        auto& rt = view.AddComponent<RectTransform>();
        rt.SizeDelta = {400, 450};
        view.AddComponent<Image>().color = {0, 0, 0, 0.2f};  // catches the pointer
        view.AddComponent<RectMask2D>();
        list = &view.AddComponent<NumberList>();
        list->Spacing = spacing;
        for (int i = 0; i < count; ++i) list->items.push_back(i);
        list->ResetItems(count);
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (ListViewsHolder* h : list->VisibleHolders()) {
            auto& row = static_cast<RowHolder&>(*h);
            EXPECT_TRUE(row.root->ActiveSelf());
            out.push_back(row.title->GetText());
        }
        return out;
    }
};

TEST(ListView, CreatesOnlyTheVisibleRowsAndRebindsThemWhileScrolling) {
    ListFixture f(1000);
    // 450 units of viewport over rows of 100: items 0..4.
    EXPECT_EQ(f.list->created, 5);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 0", "item 1", "item 2", "item 3", "item 4"}));
    EXPECT_EQ(f.list->ContentSize(), 100000);

    f.list->SetScrollOffset(1000);
    EXPECT_EQ(f.list->created, 5);  // the same rows, rebound
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 10", "item 11", "item 12", "item 13", "item 14"}));
    f.list->SetScrollOffset(1060);  // a sixth row peeks in at the bottom
    EXPECT_EQ(f.list->created, 6);
    EXPECT_EQ(f.Shown().back(), "item 15");
    // The rows sit where their items are: item 11 starts 40 units below the viewport's top.
    for (ListViewsHolder* h : f.list->VisibleHolders())
        EXPECT_FLOAT_EQ(h->rect->AnchoredPosition.y, 1060.0f - static_cast<float>(h->ItemIndex) * 100.0f);

    for (float offset = 0; offset < 50000; offset += 37) f.list->SetScrollOffset(offset);
    EXPECT_EQ(f.list->created, 6);  // scrolling far never makes more rows than fit
    EXPECT_EQ(f.list->CreatedHolderCount(), 6u);

    f.list->SetScrollOffset(1e9f);  // kept within the range
    EXPECT_FLOAT_EQ(f.list->ScrollOffset(), 100000 - 450);
    EXPECT_EQ(f.Shown().back(), "item 999");
    f.list->SetScrollOffset(-5);
    EXPECT_FLOAT_EQ(f.list->ScrollOffset(), 0);
}

TEST(ListView, DataChangesRebindTheVisibleRows) {
    ListFixture f(3);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 0", "item 1", "item 2"}));
    f.list->items.insert(f.list->items.begin(), 42);
    f.list->InsertItems(0, 1);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 42", "item 0", "item 1", "item 2"}));
    f.list->items.erase(f.list->items.begin() + 1, f.list->items.begin() + 3);
    f.list->RemoveItems(1, 2);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 42", "item 2"}));
    // Hidden rows stay for later.
    EXPECT_EQ(f.list->CreatedHolderCount(), 4u);
    f.list->items[1] = 7;
    int before = f.list->binds;
    f.list->Refresh();
    EXPECT_EQ(f.list->binds, before + 2);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 42", "item 7"}));
    f.list->items.clear();
    f.list->ResetItems(0);
    EXPECT_TRUE(f.Shown().empty());
}

TEST(ListView, SmoothScrollBringsAnItemToTheTopWithSpacing) {
    ListFixture f(100, 10);  // rows of 100 with 10 between: item k starts at 110 k
    EXPECT_FLOAT_EQ(f.list->ItemStart(20), 2200);
    ASSERT_TRUE(f.list->SmoothScrollTo(20, 1.5f, 50));
    EXPECT_TRUE(f.list->IsAnimating());
    f.list->Advance(0.75f);
    float mid = f.list->ScrollOffset();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 2150);
    EXPECT_NEAR(mid, 2150 * 0.75f, 1);  // out-quadratic: three quarters of the way at half time
    f.list->Advance(0.75f);
    EXPECT_FLOAT_EQ(f.list->ScrollOffset(), 2150);
    EXPECT_FALSE(f.list->IsAnimating());
    EXPECT_EQ(f.Shown().front(), "item 19");  // the row above peeks in over the spacing

    // Near the end the target is limited to the scroll range.
    f.list->SmoothScrollTo(99, 0, 50);
    EXPECT_FLOAT_EQ(f.list->ScrollOffset(), f.list->MaxScrollOffset());
    EXPECT_FALSE(f.list->SmoothScrollTo(100, 1, 0));
    EXPECT_FALSE(f.list->SmoothScrollTo(-1, 1, 0));
}

TEST(ListView, VariableSizesAndDragScrolling) {
    ListFixture f(50);
    f.list->tallItem = 300;
    f.list->Refresh();
    f.list->ResetItems(50);
    EXPECT_FLOAT_EQ(f.list->ItemStart(4), 600);
    EXPECT_EQ(f.Shown(), (std::vector<std::string>{"item 0", "item 1", "item 2", "item 3"}));

    // A drag upward by 200 pixels scrolls the content up by 200 units (scale 1).
    EventSystem events(*f.engine);
    // The list is centred on a 400 x 1000 screen: its rows span y 275..725 (pixels, y down).
    events.Inject(InputEvent::Down({200, 600}));
    events.Inject(InputEvent::Move({200, 500}));
    events.Inject(InputEvent::Move({200, 400}));
    events.Dispatch();
    EXPECT_FLOAT_EQ(f.list->ScrollOffset(), 200);
    events.Inject(InputEvent::Up({200, 400}));
    events.Dispatch();
    // A wheel turn down scrolls further.
    events.Inject(InputEvent::Wheel({200, 500}, {0, -1}));
    events.Dispatch();
    EXPECT_FLOAT_EQ(f.list->ScrollOffset(), 200 + f.list->ScrollSensitivity);
}

}  // namespace
