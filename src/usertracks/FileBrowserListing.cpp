/*
 * Decides which rows a folder yields and which folder to start in, and reads folders on one
 * background thread. The lister returns raw paths, and BuildSectionItems filters, names and sorts
 * them without touching the disk. The start folder is found by trying the setting, the music
 * folder and the home folder in turn. FolderListingWorker holds at most one waiting job; mutex_
 * guards that job and the cancel source of the running one, while the lister and the callback run
 * unlocked.
 */
#include "usertracks/FileBrowserListing.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/engine/FileSystem.hpp"

namespace Lumenrun {

namespace fs = std::filesystem;

namespace {

// Folds ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    // Without this test the subtraction below would step in front of the text's beginning.
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char x, char y) { return Lower(x) == Lower(y); });
}

// An empty variable counts as unset, so an empty XDG_CONFIG_HOME still leads to the default under
// the home folder.
std::optional<std::string> Getenv(const char* name) {
    const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read-only use
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

EnvironmentLookup OrGetenv(const EnvironmentLookup& env) {
    return env ? env : EnvironmentLookup(Getenv);
}

bool IsFolder(const std::string& path) {
    // With an error code, a path that cannot be examined gives false instead of an exception.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// "$HOME/..." expanded, or an absolute path; anything else is not a folder setting.
std::optional<std::string> ExpandHome(std::string value, const std::optional<std::string>& home) {
    // Matches at position 0 only. With home "/home/user", "$HOME/Music" loses its first 5
    // characters and becomes "/home/user/Music"; "~/Music" is not expanded and is turned down
    // below.
    if (value.rfind("$HOME", 0) == 0) {
        if (!home) return std::nullopt;
        value = *home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') return std::nullopt;
    return NormalizeFolder(std::move(value));
}

// Reads the assignment line by line. A file that cannot be opened yields no lines and so no
// folder, and a line starting with "#" never matches the key.
std::optional<std::string> MusicFolderFromUserDirs(const std::string& file,
                                                   const std::optional<std::string>& home) {
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view key = "XDG_MUSIC_DIR=";
    std::optional<std::string> found;
    while (std::getline(in, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        // Trailing blanks and a carriage return go first, otherwise the closing quote would not be
        // the last character and the quotes would stay in the path.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // A later assignment replaces an earlier one even when its value is not usable, which
        // leaves no folder.
        found = ExpandHome(std::move(value), home);  // the last assignment wins, as in a shell
    }
    return found;
}

}  // namespace

FolderContents FileSystemLister(const std::string& folder, std::stop_token stop) {
    FolderContents out;
    for (const fs::path& p : Engine::FileSystem::ListFolders(folder)) out.folders.push_back(p.string());
    // The only point where a cancel is noticed, between the two scans. The half-filled result does
    // no harm, because the worker drops the result of a cancelled job.
    if (stop.stop_requested()) return out;
    for (const fs::path& p : Engine::FileSystem::ListFiles(folder)) out.files.push_back(p.string());
    return out;
}

// Looks at the part after the last slash. "/m/Song.MP3" gives the stem "Song" and passes; ".mp3"
// has an empty stem and ".a.mp3" a hidden one, so both fail.
bool IsMusicFileName(std::string_view name) {
    static constexpr std::array<std::string_view, 4> extensions = {".mp3", ".ogg", ".flac", ".wav"};
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    for (std::string_view ext : extensions) {
        if (!EndsWithIgnoringCase(name, ext)) continue;
        const std::string_view stem = name.substr(0, name.size() - ext.size());
        return !stem.empty() && stem.front() != '.';
    }
    return false;
}

std::string NormalizeFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::vector<MyListItemModel> BuildSectionItems(const std::string& folderPath,
                                               const FolderContents& contents) {
    const std::string folder = NormalizeFolder(folderPath);
    std::vector<MyListItemModel> items;
    if (folder != "/") {
        std::string parent = fs::path(folder).parent_path().string();
        // "/music/rock" leads back to "/music", and "/music" to "/". A relative name such as
        // "music" has no parent path and leads to "/" as well.
        items.push_back({parent.empty() ? std::string("/") : NormalizeFolder(parent), "", ItemType::BACK});
    }
    const auto byTitle = [](const MyListItemModel& a, const MyListItemModel& b) {
        return LessIgnoringCase(a.Title, b.Title);
    };

    std::vector<MyListItemModel> folders;
    for (const std::string& path : contents.folders) {
        std::string name = fs::path(path).filename().string();
        // The name is empty when the lister gives a path ending in a slash; testing that first
        // keeps front() valid.
        if (name.empty() || name.front() == '.' || name == "self") continue;
        folders.push_back({path, std::move(name), ItemType::DIR});
    }
    std::stable_sort(folders.begin(), folders.end(), byTitle);

    std::vector<MyListItemModel> files;
    for (const std::string& path : contents.files) {
        const fs::path p(path);
        if (!IsMusicFileName(p.filename().string())) continue;
        // Only the last extension is cut: "a.b.mp3" is titled "a.b".
        files.push_back({path, p.stem().string(), ItemType::FILE});
    }
    std::stable_sort(files.begin(), files.end(), byTitle);

    items.insert(items.end(), std::make_move_iterator(folders.begin()),
                 std::make_move_iterator(folders.end()));
    items.insert(items.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
    return items;
}

// A value in the environment that does not expand to an absolute path is passed over, and the
// configuration file is tried next. The result need not exist; FileBrowserTopFolder checks that.
std::optional<std::string> MusicFolder(const EnvironmentLookup& envIn) {
    const EnvironmentLookup env = OrGetenv(envIn);
    const std::optional<std::string> home = env("HOME");
    if (auto fromEnv = env("XDG_MUSIC_DIR")) {
        if (auto folder = ExpandHome(*fromEnv, home)) return folder;
    }
    std::optional<std::string> config = env("XDG_CONFIG_HOME");
    if (!config && home) config = *home + "/.config";
    if (!config) return std::nullopt;
    return MusicFolderFromUserDirs(*config + "/user-dirs.dirs", home);
}

// The resolved lookup is handed on to MusicFolder, so both steps see the same environment.
std::string FileBrowserTopFolder(const std::string& setting, const EnvironmentLookup& envIn) {
    const EnvironmentLookup env = OrGetenv(envIn);
    if (IsFolder(setting)) return NormalizeFolder(setting);
    if (auto music = MusicFolder(env); music && IsFolder(*music)) return *music;
    if (auto home = env("HOME"); home && IsFolder(*home)) return NormalizeFolder(*home);
    return "/";
}

FolderListingWorker::FolderListingWorker(FolderLister lister)
    : lister_(std::move(lister)), thread_([this](std::stop_token stop) { Run(std::move(stop)); }) {}

// Must not run on the worker thread, which it joins. The waiting job has to be cleared before the
// stop: a stopped wait still returns true while its condition holds, so Run would start that job.
FolderListingWorker::~FolderListingWorker() {
    {
        std::lock_guard lock(mutex_);
        running_.request_stop();
        pending_.reset();
    }
    thread_.request_stop();
    thread_.join();
}

void FolderListingWorker::Request(std::string folder, Done done) {
    {
        std::lock_guard lock(mutex_);
        // Only signals the running lister and does not wait for it; the new job starts once that
        // lister returns.
        running_.request_stop();
        pending_ = Job{std::move(folder), std::move(done), std::stop_source{}};
    }
    wake_.notify_one();
}

// Takes one job at a time until the destructor asks for a stop. The lock is held while waiting and
// while taking a job, and released for the listing, so Request can cancel it meanwhile.
void FolderListingWorker::Run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!wake_.wait(lock, stop, [this] { return pending_.has_value(); })) return;
        Job job = std::move(*pending_);
        pending_.reset();
        // Done under the same lock that empties pending_, so there is no moment when a job is
        // neither waiting nor reachable for a cancel.
        running_ = job.cancel;
        const std::stop_token cancelled = job.cancel.get_token();
        lock.unlock();

        FolderListingResult result;
        result.folder = job.folder;
        // An exception must not leave the thread function, as that would end the program; here it
        // becomes a status. The handlers are tried in order, so the refusal stands before the
        // general one.
        try {
            result.contents = lister_(job.folder, cancelled);
        } catch (const Engine::FileAccessDenied& e) {
            result.status = FolderListingResult::Status::AccessDenied;
            result.error = e.what();
        } catch (const std::exception& e) {
            result.status = FolderListingResult::Status::Failed;
            result.error = e.what();
        }
        // Called without the lock, so `done` may itself call Request. It is outside the try block
        // and must not throw.
        if (!cancelled.stop_requested() && job.done) job.done(std::move(result));

        lock.lock();
    }
}

}  // namespace Lumenrun
