/*
 * Shows one folder at a time as a recycling list, has folders read on a background worker and
 * sends out the path of the music file that is tapped. A request goes from CreateSection or
 * OnItemClick through StartListing to the worker; its result is queued back to the main thread and
 * ends in ApplyListing, which swaps the rows. Each request takes a number from requested_, so that
 * a late result can be recognised and dropped. The worker's callback only queues and touches no
 * member of the adapter, which is why nothing here is locked.
 */
#include "usertracks/FileBrowserListAdapter.hpp"

#include <utility>

#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

using Engine::Log;
namespace UI = Engine::UI;

// Finds the widgets by child name, so these strings must match the names CreateViewsHolder gives
// the row's children. `root` has to be set first. A child that is not found leaves its pointer
// null, which UpdateViewsHolder allows for.
void FileItemViewsHolder::CollectViews() {
    const auto child = [this](const char* name) -> Engine::GameObject* {
        Engine::Transform* t = root->transform().Find(name);
        return t != nullptr ? &t->gameObject() : nullptr;
    };
    if (auto* o = child("TitleText")) DirectoryTitle = o->GetComponent<UI::Text>();
    if (auto* o = child("BackgroundImage")) TypeImage = o->GetComponent<UI::Image>();
    if (auto* o = child("Button")) Button = o->GetComponent<UI::Button>();
}

void FileBrowserListAdapter::Awake() {
    if (log) Log::Info("OSA Start");
    Data.ResetItems({});
    started = true;
    // Only the last path asked for before waking is kept: requests for "/a" and then "/b" list
    // "/b" alone.
    if (pending_) {
        std::string path = std::move(*pending_);
        pending_.reset();
        StartListing(std::move(path), std::nullopt);
    }
}

void FileBrowserListAdapter::OnDestroy() {
    // The join waits for the lister to return, so a lister that ignores its stop token holds up
    // the calling thread here.
    worker_.reset();  // cancels and joins; results already queued see alive_ gone
    alive_.reset();
}

void FileBrowserListAdapter::CreateSection(std::string path) {
    if (!started) {
        pending_ = std::move(path);
        return;
    }
    StartListing(std::move(path), std::nullopt);
}

// `tappedPath` is set only when the listing comes from a tapped folder row; it tells ApplyListing
// which row should show a refusal. Without it a refusal is just logged.
void FileBrowserListAdapter::StartListing(std::string folder, const std::optional<std::string>& tappedPath) {
    // The worker gets its own copy of Lister at the first listing, so assigning Lister later has
    // no effect on it.
    if (!worker_) worker_ = std::make_unique<FolderListingWorker>(Lister);
    const uint64_t generation = ++requested_;
    // Fetched here because the callback below runs on the worker thread, where the adapter must
    // not be used.
    Engine::DoOnMainThread* queue = &GetContext().MainThread();
    std::weak_ptr<char> alive = alive_;
    worker_->Request(NormalizeFolder(std::move(folder)), [this, queue, alive, generation,
                                                          tappedPath](FolderListingResult result) {
        queue->QueueOnMainThread([this, alive, generation, tappedPath, result = std::move(result)]() mutable {
            // `this` may dangle by the time the queue runs, so the weak pointer is tested before
            // any member is used.
            if (alive.expired()) return;
            ApplyListing(generation, tappedPath, result);
        });
    });
}

void FileBrowserListAdapter::ApplyListing(uint64_t generation, const std::optional<std::string>& tappedPath,
                                          const FolderListingResult& result) {
    // A result can already sit in the main-thread queue when a newer listing is asked for, out of
    // reach of the worker's cancel. With requests 1 and 2 made, result 1 stops here and settled_
    // stays 0, so Listing() remains true until result 2 arrives.
    if (generation != requested_) return;  // a newer listing was asked for
    // Set before the status is looked at, so a refused or failed listing also ends Listing().
    settled_ = generation;
    switch (result.status) {
        case FolderListingResult::Status::AccessDenied:
            if (tappedPath)
                ShowAccessErrorMessage(*tappedPath);
            else
                Log::Info("NO ACCESS");
            return;
        case FolderListingResult::Status::Failed:
            Log::Warning("cannot list " + result.folder + ": " + result.error);
            return;
        case FolderListingResult::Status::Listed:
            break;
    }
    Log::Info("CreateSection: " + result.folder);
    Data.ResetItems(BuildSectionItems(result.folder, result.contents));
    // The offset belonged to the previous folder's rows; the new folder starts at its top.
    SetScrollOffset(0);
    _currentPath = result.folder;
    if (FolderTitle != nullptr) FolderTitle->SetText(_currentPath);
}

void FileBrowserListAdapter::OnItemClick(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= Data.Count()) return;
    // A copy, so the item stays valid even if the rows change while the choice is being handled.
    const MyListItemModel item = Data[static_cast<std::size_t>(index)];
    if (log) Log::Info("Click on " + item.Title);
    switch (item.Type) {
        case ItemType::FILE:
            if (log) Log::Info("Going file " + item.Path);
            // From here ShownFolder() returns the file's path, until the next listing is applied.
            _currentPath = item.Path;
            SendResponseAndClose(item.Path);
            return;
        case ItemType::DIR:
            if (log) Log::Info("Going folder " + item.Path);
            // The path is passed twice: as the folder to read and as the row that shows the
            // message if access is refused.
            StartListing(item.Path, item.Path);
            return;
        case ItemType::BACK:
            if (log) Log::Info("Going back " + item.Path);
            StartListing(item.Path, std::nullopt);
            return;
    }
}

// Records when the message for `path` ends and redraws; ShownTitle does the swapping of the text.
// A tap at 10.0 s stores 12.0, and a second tap at 11.0 s leaves that 12.0 alone.
void FileBrowserListAdapter::ShowAccessErrorMessage(const std::string& path) {
    const double now = GetContext().GetTime().RealTime();
    auto [it, added] = accessMessages_.try_emplace(path, now + AccessMessageSeconds);
    // An entry that has run out but has not yet been removed by Update counts as a new message and
    // gets a full period.
    if (!added && it->second <= now) it->second = now + AccessMessageSeconds;
    Refresh();
}

// Drops messages whose time is up. The rows are redrawn only when an entry was really removed, so
// frames without a change cost no refresh.
void FileBrowserListAdapter::Update() {
    ListView::Update();
    if (accessMessages_.empty()) return;
    const double now = GetContext().GetTime().RealTime();
    const std::size_t before = accessMessages_.size();
    std::erase_if(accessMessages_, [now](const auto& entry) { return entry.second <= now; });
    if (accessMessages_.size() != before) Refresh();
}

// The message is looked up by path, not by index, so it stays with its item when rows are inserted
// or removed. The item's own Title is never overwritten and comes back by itself once the entry is
// gone.
std::string FileBrowserListAdapter::ShownTitle(std::size_t index) const {
    if (index >= Data.Count()) return {};
    const MyListItemModel& item = Data[index];
    return accessMessages_.contains(item.Path) ? std::string(AccessDeniedText) : item.Title;
}

void FileBrowserListAdapter::SendResponseAndClose(const std::string& path) {
    GetContext().Signals().Send(SignalUserTrackSelectResponse{path});
    Close();
}

// Each opening lists TopFolder again; the folder shown before closing is not remembered. If the
// adapter is not awake yet, the path waits in pending_.
void FileBrowserListAdapter::Open() {
    if (Panel != nullptr) Panel->SetActive(true);
    CreateSection(TopFolder);
}

// Only hides the panel: a listing in flight goes on and still replaces the rows when it arrives.
void FileBrowserListAdapter::Close() {
    if (Panel != nullptr) Panel->SetActive(false);
}

// This and the two methods below edit the rows directly, without a new request number or a change
// of the current path. A listing still in flight replaces whatever they put in.
void FileBrowserListAdapter::AddItemsAt(std::size_t index, std::vector<MyListItemModel> items) {
    Data.InsertItems(index, std::move(items));
}

void FileBrowserListAdapter::RemoveItemsFrom(std::size_t index, std::size_t count) {
    Data.RemoveItems(index, count);
}

void FileBrowserListAdapter::SetItems(std::vector<MyListItemModel> items) {
    Data.ResetItems(std::move(items));
}

namespace {

// Creates a child with a rect. Where both anchors coincide, `size` is the rect's own size; where
// they span the parent, it is added to the parent's. In the 980 by 660 frame, the list's {-40,
// -120} gives 940 by 540.
UI::RectTransform& Box(Engine::Context& ctx, const char* name, Engine::Transform& parent,
                       Engine::Vector2 anchorMin, Engine::Vector2 anchorMax, Engine::Vector2 position,
                       Engine::Vector2 size) {
    auto& rect = ctx.CreateGameObject(name, &parent).AddComponent<UI::RectTransform>();
    rect.SetAnchors(anchorMin, anchorMax);
    rect.AnchoredPosition = position;
    rect.SizeDelta = size;
    return rect;
}

constexpr Engine::Color RowColor{0.10f, 0.07f, 0.22f, 0.92f};
constexpr Engine::Color FrameColor{0.04f, 0.03f, 0.10f, 0.97f};
constexpr Engine::Color AccentColor{0.45f, 0.85f, 1.0f, 1.0f};
constexpr float RowHeight = 76;

}  // namespace

// Builds an empty row that UpdateViewsHolder fills later. The index is ignored because the same
// row serves different items as the list scrolls.
std::unique_ptr<UI::ListViewsHolder> FileBrowserListAdapter::CreateViewsHolder(int32_t /*itemIndex*/) {
    Engine::Context& ctx = GetContext();
    auto holder = std::make_unique<FileItemViewsHolder>();
    auto& row = ctx.CreateGameObject("Row", &Content());
    holder->root = &row;
    holder->rect = &row.AddComponent<UI::RectTransform>();

    auto& button = Box(ctx, "Button", row.transform(), {0, 0}, {1, 1}, {0, 0}, {-8, -6});
    auto& background = button.gameObject().AddComponent<UI::Image>();
    background.color = RowColor;
    auto& press = button.gameObject().AddComponent<UI::Button>();
    press.TargetGraphic = &background;

    auto& icon = Box(ctx, "BackgroundImage", row.transform(), {0, 0.5f}, {0, 0.5f}, {48, 0}, {52, 52});
    auto& iconImage = icon.gameObject().AddComponent<UI::Image>();
    // Lets a press on the icon through to the row's button underneath.
    iconImage.RaycastTarget = false;

    auto& title = Box(ctx, "TitleText", row.transform(), {0, 0}, {1, 1}, {50, 0}, {-124, 0});
    auto& text = title.gameObject().AddComponent<UI::Text>("", 30);
    text.Alignment = UI::TextAnchor::MiddleLeft;

    FileItemViewsHolder* h = holder.get();
    // ItemIndex is read at the moment of the click, since a recycled row may by then show another
    // item. The listener keeps a raw pointer, so the holder must live as long as the button.
    press.onClick.AddListener([this, h] { OnItemClick(h->ItemIndex); });
    return holder;
}

void FileBrowserListAdapter::UpdateViewsHolder(UI::ListViewsHolder& holder) {
    auto& row = static_cast<FileItemViewsHolder&>(holder);
    if (holder.ItemIndex < 0 || static_cast<std::size_t>(holder.ItemIndex) >= Data.Count()) return;
    const auto index = static_cast<std::size_t>(holder.ItemIndex);
    if (row.DirectoryTitle != nullptr) row.DirectoryTitle->SetText(ShownTitle(index));
    if (row.TypeImage != nullptr) {
        // The enum value is the array index (BACK 0, DIR 1, FILE 2), so the order of PreviewIcons
        // and of ItemType must change together.
        row.TypeImage->sprite = Parameters.PreviewIcons.at(static_cast<std::size_t>(Data[index].Type));
        // Without its sprite the icon is a plain rectangle: tinted so it still reads as an icon.
        row.TypeImage->color = row.TypeImage->sprite ? Engine::Color{1, 1, 1, 1} : AccentColor;
    }
}

// Builds backdrop, frame, header and list, then hands the adapter the objects it drives. The
// adapter sits inside the very panel it shows and hides, and the returned reference is owned by
// its game object, not by the caller.
FileBrowserListAdapter& BuildFileBrowserPanel(Engine::Context& ctx, Engine::Transform& parent,
                                              std::string topFolder) {
    // The backdrop covers the parent and takes every press, so nothing below is touched.
    auto& panelRect = Box(ctx, "FileBrowser", parent, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Engine::GameObject& panel = panelRect.gameObject();
    panel.AddComponent<UI::Image>().color = {0.0f, 0.0f, 0.02f, 0.78f};

    auto& frame = Box(ctx, "Frame", panel.transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {980, 660});
    frame.gameObject().AddComponent<UI::Image>().color = FrameColor;

    auto& header = Box(ctx, "Header", frame.transform(), {0, 1}, {1, 1}, {0, -45}, {0, 90});
    header.gameObject().AddComponent<UI::Image>().color = {0.16f, 0.08f, 0.32f, 1.0f};
    auto& heading = Box(ctx, "Heading", header.transform(), {0, 1}, {1, 1}, {-40, -22}, {-120, 30});
    auto& headingText = heading.gameObject().AddComponent<UI::Text>("Choose a music file", 22);
    headingText.Alignment = UI::TextAnchor::MiddleLeft;
    headingText.color = {1, 1, 1, 0.6f};
    auto& title = Box(ctx, "TitleText", header.transform(), {0, 0}, {1, 0}, {-40, 30}, {-120, 44});
    auto& titleText = title.gameObject().AddComponent<UI::Text>("", 30);
    titleText.Bold = true;
    titleText.Alignment = UI::TextAnchor::MiddleLeft;
    titleText.color = AccentColor;

    auto& close = Box(ctx, "Close", header.transform(), {1, 0.5f}, {1, 0.5f}, {-48, 0}, {64, 64});
    auto& closeImage = close.gameObject().AddComponent<UI::Image>();
    closeImage.sprite = UI::Sprite::Load(ctx.Assets(), "art/close.svg");
    auto& closeButton = close.gameObject().AddComponent<UI::Button>();
    closeButton.TargetGraphic = &closeImage;

    auto& listRect = Box(ctx, "List", frame.transform(), {0, 0}, {1, 1}, {0, -50}, {-40, -120});
    listRect.gameObject().AddComponent<UI::Image>().color = {0, 0, 0, 0.25f};  // catches drags between rows
    listRect.gameObject().AddComponent<UI::RectMask2D>();
    auto& adapter = listRect.gameObject().AddComponent<FileBrowserListAdapter>();
    adapter.DefaultItemSize = RowHeight;
    adapter.Spacing = 4;
    adapter.PaddingTop = 6;
    adapter.PaddingBottom = 6;
    adapter.TopFolder = NormalizeFolder(std::move(topFolder));
    adapter.Panel = &panel;
    adapter.FolderTitle = &titleText;
    // Same order as ItemType: back, folder, file.
    adapter.Parameters.PreviewIcons = {UI::Sprite::Load(ctx.Assets(), "art/back.svg"),
                                       UI::Sprite::Load(ctx.Assets(), "art/folder.svg"),
                                       UI::Sprite::Load(ctx.Assets(), "art/file.svg")};
    // OnClose is called for this button only; choosing a file closes through SendResponseAndClose
    // and does not call it.
    closeButton.onClick.AddListener([&adapter] {
        adapter.Close();
        if (adapter.OnClose) adapter.OnClose();
    });

    panel.SetActive(false);
    return adapter;
}

}  // namespace Lumenrun
