// What the device file browser lists, and the worker thread that reads folders for it.
//
// Contract:
// - `IsMusicFileName` — the name ends in ".mp3", ".ogg", ".flac" or ".wav", in any letter case,
//   and has a non-empty stem that does not start with "." (hidden files are not music).
// - `BuildSectionItems(folder, contents)` — the rows of one folder: a `BACK` entry (empty title,
//   `Path` the parent folder) unless the folder is "/"; then one `DIR` per subfolder whose name
//   neither starts with "." nor is "self", titled with its name; then one `FILE` per music file,
//   titled with its name without the extension. Folders and files are each sorted by title,
//   letter case ignored (ASCII), ties keeping the lister's order. `Path`s are full paths.
// - `MusicFolder` — the player's music folder: `XDG_MUSIC_DIR` from the environment, else from
//   "user-dirs.dirs" in `XDG_CONFIG_HOME` (default "~/.config"), "$HOME" expanded; only an
//   absolute path counts. `FileBrowserTopFolder(setting)` — the folder the browser opens: the
//   setting when it names an existing folder, else the music folder when it exists, else the
//   home folder, else "/". Both read the environment through `getenv` unless given a lookup.
// - `FolderLister` — reads one folder (full paths of subfolders and of files, in any order);
//   throws `Engine::FileAccessDenied` when access is refused and any other exception on other
//   failures; it should return early once the stop token is set. `FileSystemLister` is the real one.
// - `FolderListingWorker` — one background thread running listings one at a time. `Request`
//   replaces a request that has not started and cancels the running one (its stop token is set
//   and its result dropped), so only the newest request reports. `done` runs on the worker
//   thread. The destructor cancels and joins.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Lumenrun {

enum class ItemType : int32_t { BACK = 0, DIR = 1, FILE = 2 };

struct MyListItemModel {
    std::string Path;
    std::string Title;
    ItemType Type = ItemType::FILE;
    friend bool operator==(const MyListItemModel&, const MyListItemModel&) = default;
};

struct FolderContents {
    std::vector<std::string> folders;  // full paths
    std::vector<std::string> files;    // full paths, any kind of file
};

using FolderLister = std::function<FolderContents(const std::string& folder, std::stop_token stop)>;
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

FolderContents FileSystemLister(const std::string& folder, std::stop_token stop);

bool IsMusicFileName(std::string_view name);

// `folder` without a trailing separator ("/" stays "/").
std::string NormalizeFolder(std::string folder);

std::vector<MyListItemModel> BuildSectionItems(const std::string& folder, const FolderContents& contents);

std::optional<std::string> MusicFolder(const EnvironmentLookup& env = {});
std::string FileBrowserTopFolder(const std::string& setting, const EnvironmentLookup& env = {});

struct FolderListingResult {
    enum class Status { Listed, AccessDenied, Failed };
    Status status = Status::Listed;
    std::string folder;
    FolderContents contents;
    std::string error;  // what failed, for the log
};

class FolderListingWorker {
public:
    using Done = std::function<void(FolderListingResult)>;

    explicit FolderListingWorker(FolderLister lister);
    ~FolderListingWorker();
    FolderListingWorker(const FolderListingWorker&) = delete;
    FolderListingWorker& operator=(const FolderListingWorker&) = delete;

    void Request(std::string folder, Done done);

private:
    struct Job {
        std::string folder;
        Done done;
        std::stop_source cancel;
    };
    void Run(std::stop_token stop);

    FolderLister lister_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> pending_;
    std::stop_source running_;  // the cancel source of the listing in progress
    std::jthread thread_;       // last: started once the rest exists
};

}  // namespace Lumenrun
