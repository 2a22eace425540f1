// The device file browser: a recycling list of one folder's subfolders and music files (rules in
// FileBrowserListing.hpp). Tapping a folder enters it, the back entry goes up, a music file is the
// choice: its full path goes out as `SignalUserTrackSelectResponse` and the panel closes.
//
// Contract of `FileBrowserListAdapter`:
// - `CreateSection(path)` / `SetCurrentPath(path)` list a folder off the frame: the folder is read
//   on the adapter's worker thread and the rows change on the main thread (main-thread queue)
//   once it is read. A newer listing cancels an older one still in flight: only the newest
//   changes the rows. A listing asked for before the adapter is awake starts when it wakes.
// - A listed folder replaces the rows, becomes `ShownFolder()` and is logged "CreateSection: "
//   + path. A refused folder logs "NO ACCESS" and changes nothing; from a tapped row, that row
//   shows "Access denied!" for 2 s of real time instead (a second tap meanwhile neither extends
//   the message nor makes it the row's title). Other failures change nothing (logged).
// - Row binding: the title text is the item's `Title`, the image `Parameters.PreviewIcons[Type]`.
// - `Open()` shows the panel and lists `TopFolder`; `Close()` hides it (the close button calls
//   `Close` and then `OnClose`). `SendResponseAndClose(path)` sends the signal and closes.
// - Log lines ("OSA Start", "Click on ", "Going file ", "Going folder ", "Going back ") are written
//   while `log` is set; "CreateSection: " and "NO ACCESS" always.
//
// `BuildFileBrowserPanel(ctx, parent, topFolder)` builds the whole browser under `parent` (a rect
// under a canvas; the panel stretches over it): a dimmed backdrop that takes every press, a
// frame with the current folder as its title ("TitleText"), a close button ("Close", sprite
// "art/close.svg"), and the list ("List") whose rows show the sprites "art/back.svg",
// "art/folder.svg" and "art/file.svg". The panel ("FileBrowser") starts hidden; `Open()` shows it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Graphic.hpp"
#include "platform/ui/ListView.hpp"
#include "usertracks/FileBrowserListing.hpp"

namespace Engine {
class Context;
}
namespace Engine::UI {
class Button;
}

namespace Lumenrun {

struct DirectoryParams {
    // Indexed by ItemType: back, folder, file.
    std::array<std::shared_ptr<Engine::UI::Sprite>, 3> PreviewIcons;
};

class FileItemViewsHolder : public Engine::UI::ListViewsHolder {
public:
    Engine::UI::Text* DirectoryTitle = nullptr;  // child "TitleText"
    Engine::UI::Image* TypeImage = nullptr;      // child "BackgroundImage"
    Engine::UI::Button* Button = nullptr;        // child "Button"
    void CollectViews() override;
};

class FileBrowserListAdapter : public Engine::UI::ListView {
public:
    static constexpr const char* AccessDeniedText = "Access denied!";
    static constexpr double AccessMessageSeconds = 2.0;

    bool log = true;
    DirectoryParams Parameters;
    std::string TopFolder = "/";
    FolderLister Lister = FileSystemLister;   // set before the first listing
    Engine::GameObject* Panel = nullptr;      // shown by Open, hidden by Close
    Engine::UI::Text* FolderTitle = nullptr;  // shows the listed folder
    std::function<void()> OnClose;

    void CreateSection(std::string path);
    void SetCurrentPath(std::string path) { CreateSection(std::move(path)); }
    const std::string& ShownFolder() const { return _currentPath; }
    void SendResponseAndClose(const std::string& path);
    void OnItemClick(int32_t index);

    void Open();
    void Close();

    void AddItemsAt(std::size_t index, std::vector<MyListItemModel> items);
    void RemoveItemsFrom(std::size_t index, std::size_t count);
    void SetItems(std::vector<MyListItemModel> items);
    const std::vector<MyListItemModel>& Items() const { return Data.List(); }

    // A listing is in flight (asked for and not yet applied or dropped).
    bool Listing() const { return requested_ != settled_; }
    bool Started() const { return started; }
    // The title the row of `index` shows now.
    std::string ShownTitle(std::size_t index) const;

protected:
    std::unique_ptr<Engine::UI::ListViewsHolder> CreateViewsHolder(int32_t itemIndex) override;
    void UpdateViewsHolder(Engine::UI::ListViewsHolder& holder) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StartListing(std::string folder, const std::optional<std::string>& tappedPath);
    void ApplyListing(uint64_t generation, const std::optional<std::string>& tappedPath,
                      const FolderListingResult& result);
    void ShowAccessErrorMessage(const std::string& path);

    std::string _currentPath;
    Engine::UI::ListData<MyListItemModel> Data{*this};
    bool started = false;

    std::unique_ptr<FolderListingWorker> worker_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();  // queued results check it
    uint64_t requested_ = 0;
    uint64_t settled_ = 0;
    std::optional<std::string> pending_;            // asked for before Awake
    std::map<std::string, double> accessMessages_;  // item path -> real time the message ends
};

FileBrowserListAdapter& BuildFileBrowserPanel(Engine::Context& ctx, Engine::Transform& parent,
                                              std::string topFolder);

}  // namespace Lumenrun
