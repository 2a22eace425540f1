/*
 * Checks the user-track file browser at two levels: the functions that turn folder contents, names
 * and settings into rows or a start folder, and the whole panel driven in a headless engine. Panel
 * tests hand a lister to BrowserFixture, ask for a folder through Open, Tap or CreateSection, and
 * call Settle, which steps frames until the worker's listing has passed through the main-thread
 * queue. FakeTree and GatedTree supply listers that run on the worker while the test thread steps
 * frames, so state used by both sides sits behind a mutex or is atomic. Both are declared before
 * the fixture, so they are destroyed after it and outlive a listing still running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Signals.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"
#include "usertracks/FileBrowserListAdapter.hpp"

using namespace Lumenrun;
using TestSupport::HeadlessEngine;
using TestSupport::TempFolder;

namespace {

using Items = std::vector<MyListItemModel>;

// A back row carries the folder it leads to and an empty title, which is why the panel tests press
// it with Tap("").
MyListItemModel Back(std::string path) {
    return {std::move(path), "", ItemType::BACK};
}
MyListItemModel Dir(std::string path, std::string title) {
    return {std::move(path), std::move(title), ItemType::DIR};
}
MyListItemModel File(std::string path, std::string title) {
    return {std::move(path), std::move(title), ItemType::FILE};
}

// Ten files and five folders go in, ten rows come out: the back row, three folders, six files. Dot
// names, the folder "self", "notes.txt" and "e.mp3.part" get no row. File titles lose their
// extension while the paths keep it, in its original case.
TEST(FileBrowserItems, FoldersThenMusicFilesEachByNameIgnoringCase) {
    FolderContents contents;
    contents.folders = {"/m/a/Zeta", "/m/a/.cache", "/m/a/alpha", "/m/a/self", "/m/a/Beta"};
    // "song" and "Song" tie when case is ignored: they keep the lister's order.
    contents.files = {"/m/a/song.ogg", "/m/a/b.MP3", "/m/a/.hidden.mp3", "/m/a/notes.txt",  "/m/a/Song.mp3",
                      "/m/a/C.Flac",   "/m/a/d.wav", "/m/a/.mp3",        "/m/a/e.mp3.part", "/m/a/A.ogg"};
    const Items expected = {
        Back("/m"),
        Dir("/m/a/alpha", "alpha"),
        Dir("/m/a/Beta", "Beta"),
        Dir("/m/a/Zeta", "Zeta"),
        File("/m/a/A.ogg", "A"),
        File("/m/a/b.MP3", "b"),
        File("/m/a/C.Flac", "C"),
        File("/m/a/d.wav", "d"),
        File("/m/a/song.ogg", "song"),
        File("/m/a/Song.mp3", "Song"),
    };
    EXPECT_EQ(BuildSectionItems("/m/a", contents), expected);
}

// The contents are empty here, so a back row is the only row that can appear. A trailing slash
// must not count as a level: "/home/player/Music/" leads to "/home/player", not to
// "/home/player/Music".
TEST(FileBrowserItems, BackEntriesLeadUpToTheRoot) {
    struct Case {
        const char* folder;
        const char* back;  // null: no back entry
    };
    const Case cases[] = {
        {"/", nullptr},
        {"/home", "/"},
        {"/home/player/Music", "/home/player"},
        {"/home/player/Music/", "/home/player"},
    };
    for (const Case& c : cases) {
        const Items items = BuildSectionItems(c.folder, {});
        if (c.back == nullptr) {
            EXPECT_TRUE(items.empty()) << c.folder;
        } else {
            EXPECT_EQ(items, (Items{Back(c.back)})) << c.folder;
        }
    }
}

TEST(FileBrowserItems, MusicFileNames) {
    // The extension counts in any case and only at the end, after a dot and a non-empty name:
    // "a.b.mp3" passes, "a.mp3.txt" and "songmp3" do not. A leading dot rules out even ".x.mp3",
    // while a folder in front, as in "dir/T.OGG", does no harm.
    const std::map<std::string, bool> cases = {
        {"a.mp3", true},     {"A.MP3", true},     {"x.Ogg", true},    {"f.FLAC", true},  {"w.wav", true},
        {"dir/T.OGG", true}, {"a.b.mp3", true},   {".mp3", false},    {".x.mp3", false}, {"a.mp3.txt", false},
        {"mp3", false},      {"song.m4a", false}, {"songmp3", false}, {"", false},
    };
    for (const auto& [name, music] : cases) EXPECT_EQ(IsMusicFileName(name), music) << name;
}

TEST(FileBrowserItems, TopFolderIsTheSettingElseTheMusicFolderElseHome) {
    TempFolder root;
    const std::string home = (root / "home").string();
    const std::string music = home + "/Musik";
    const std::string config = (root / "config").string();
    std::filesystem::create_directories(music);
    std::filesystem::create_directories(config);
    // The file holds the literal text $HOME, so the lookup has to replace it with the HOME value
    // to arrive at home + "/Musik". The temporary stream closes at the end of the statement, so
    // the text is on disk before the cases run.
    std::ofstream(config + "/user-dirs.dirs") << "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 "XDG_MUSIC_DIR=\"$HOME/Musik\"\n";
    const std::string other = (root / "elsewhere").string();
    std::filesystem::create_directories(other);

    struct Case {
        std::string setting;
        std::map<std::string, std::string> env;
        std::string expected;
    };
    // Each case removes one more source. An existing setting wins, then XDG_MUSIC_DIR from the
    // environment, which beats the entry in user-dirs.dirs, then that entry, then HOME, and "/"
    // with nothing set. In the fifth case the config folder exists but has no user-dirs.dirs in
    // it.
    const std::vector<Case> cases = {
        {other, {{"HOME", home}, {"XDG_CONFIG_HOME", config}}, other},
        {"/storage-missing", {{"HOME", home}, {"XDG_CONFIG_HOME", config}}, music},
        {"/storage-missing", {{"HOME", home}, {"XDG_MUSIC_DIR", other}, {"XDG_CONFIG_HOME", config}}, other},
        // The music folder named but missing, or not named at all: home.
        {"/storage-missing", {{"HOME", home}, {"XDG_MUSIC_DIR", home + "/Gone"}}, home},
        {"/storage-missing", {{"HOME", home}, {"XDG_CONFIG_HOME", other}}, home},
        {"/storage-missing", {}, "/"},
    };
    for (const Case& c : cases) {
        // Answers from the case's own map, so the result does not depend on the variables of the
        // machine running the test. A name not in the map reads as unset.
        const EnvironmentLookup env = [&c](const char* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        EXPECT_EQ(FileBrowserTopFolder(c.setting, env), c.expected) << c.setting << " " << c.env.size();
    }
}

// A folder tree in memory: folders name their children; "locked" folders refuse access.
struct FakeTree {
    FakeTree() {
        folders["/"] = {{"/music"}, {}};
        folders["/music"] = {{"/music/Rock", "/music/locked"}, {"/music/intro.MP3", "/music/cover.jpg"}};
        folders["/music/Rock"] = {{}, {"/music/Rock/riff.ogg"}};
        locked = {"/music/locked"};
    }
    std::map<std::string, FolderContents> folders;
    std::vector<std::string> locked;
    std::vector<std::string> listed;
    std::mutex mutex;

    FolderLister Lister() {
        // The returned lister keeps a pointer to this tree, so the tree must stay in place and
        // outlive every browser that uses it.
        return [this](const std::string& folder, const std::stop_token&) {
            std::lock_guard lock(mutex);
            listed.push_back(folder);
            // Refusal is checked before the lookup. "/music/locked" is named as a child but has no
            // entry in folders, so in the other order it would be reported as not found instead of
            // access denied.
            for (const auto& l : locked)
                if (l == folder) throw Engine::FileAccessDenied("access refused: " + folder, folder);
            auto it = folders.find(folder);
            if (it == folders.end()) throw Engine::FileNotFound("no folder: " + folder, folder);
            return it->second;
        };
    }
};

struct BrowserFixture {
    HeadlessEngine engine{0.01};
    // Constructed before the constructor body builds the panel, so lines logged during the build,
    // such as "OSA Start", are captured too.
    Engine::LogCapture log{true};
    FileBrowserListAdapter* browser = nullptr;
    std::vector<std::string> chosen;

    explicit BrowserFixture(FolderLister lister, std::string top = "/music") {
        auto& canvasObject = engine->CreateGameObject("Canvas");
        canvasObject.AddComponent<Engine::UI::Canvas>().ReferenceResolution = {1280, 720};
        canvasObject.AddComponent<Engine::UI::RectTransform>();
        browser = &BuildFileBrowserPanel(*engine, canvasObject.transform(), std::move(top));
        // Set before any test calls Open or CreateSection, so the first listing already goes
        // through the given lister.
        browser->Lister = std::move(lister);
        engine->Signals().Subscribe<SignalUserTrackSelectResponse>(
            this, [this](const SignalUserTrackSelectResponse& s) { chosen.push_back(s.filename); });
    }

    // Steps frames until the browser's listing is applied (worker thread, then the main queue).
    void Settle() {
        // The sleeps give the worker real time to finish, at least one second over 5000 rounds, so
        // a listing that never arrives fails the test instead of hanging it. Each round also steps
        // a frame, so engine time moves on while waiting.
        for (int i = 0; i < 5000 && browser->Listing(); ++i) {
            engine.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // A fatal assertion leaves only Settle; the calling test carries on with its next line.
        ASSERT_FALSE(browser->Listing()) << "listing never arrived";
        engine.Step();  // rows laid out
    }

    // Searches the items' titles, not the text on the rows, so "locked" is still found while its
    // row reads "Access denied!". The first match wins, and -1 means there is none.
    int32_t IndexOf(const std::string& title) const {
        const Items& items = browser->Items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Title == title) return static_cast<int32_t>(i);
        return -1;
    }

    // Taps the on-screen row of the item titled `title` through its button.
    void Tap(const std::string& title) {
        const int32_t index = IndexOf(title);
        ASSERT_GE(index, 0) << title;
        for (Engine::UI::ListViewsHolder* h : browser->VisibleHolders())
            if (h->ItemIndex == index) {
                // The click runs its handlers at once and may change the rows, so the loop stops
                // here. Returning also keeps control away from the FAIL below.
                static_cast<FileItemViewsHolder*>(h)->Button->onClick.Invoke();
                return;
            }
        FAIL() << "no row shows " << title;
    }

    // Reads the text the row displays, which can differ from the item's title while a message is
    // up.
    std::string RowText(const std::string& title) const {
        const int32_t index = IndexOf(title);
        for (Engine::UI::ListViewsHolder* h : browser->VisibleHolders())
            if (h->ItemIndex == index) return static_cast<FileItemViewsHolder*>(h)->DirectoryTitle->GetText();
        return "<no row>";
    }

    // Counts whole lines that are equal, so "CreateSection: /music" does not also count
    // "CreateSection: /music/Rock".
    int Logged(const std::string& line) const {
        const auto lines = log.Texts(Engine::LogLevel::Info);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    std::vector<std::string> Titles() const {
        std::vector<std::string> out;
        for (const auto& item : browser->Items()) out.push_back(item.Title);
        return out;
    }
};

TEST(FileBrowser, OpensAtTheTopFolderEntersFoldersGoesBackAndSendsTheChosenFile) {
    FakeTree tree;
    BrowserFixture f(tree.Lister());
    EXPECT_TRUE(f.log.Contains(Engine::LogLevel::Info, "OSA Start"));
    f.browser->Open();
    EXPECT_TRUE(f.browser->gameObject().ActiveInHierarchy());
    f.Settle();
    EXPECT_EQ(f.browser->ShownFolder(), "/music");
    // The empty title is the back row to "/". Ignoring case puts "locked" before "Rock", and
    // cover.jpg gets no row.
    EXPECT_EQ(f.Titles(), (std::vector<std::string>{"", "locked", "Rock", "intro"}));
    EXPECT_TRUE(f.log.Contains(Engine::LogLevel::Info, "CreateSection: /music"));

    f.Tap("Rock");
    f.Settle();
    EXPECT_EQ(f.browser->ShownFolder(), "/music/Rock");
    EXPECT_EQ(f.browser->Items(), (Items{Back("/music"), File("/music/Rock/riff.ogg", "riff")}));
    EXPECT_EQ(f.RowText("riff"), "riff");

    // Back twice: above the top folder, up to the root, which has no back entry.
    f.Tap("");
    f.Settle();
    EXPECT_EQ(f.browser->ShownFolder(), "/music");
    f.Tap("");
    f.Settle();
    EXPECT_EQ(f.browser->ShownFolder(), "/");
    EXPECT_EQ(f.browser->Items(), (Items{Dir("/music", "music")}));

    f.Tap("music");
    f.Settle();
    f.Tap("intro");
    // Checked without stepping a frame: the choice must be sent during the click itself, with the
    // full path rather than the title.
    EXPECT_EQ(f.chosen, (std::vector<std::string>{"/music/intro.MP3"}));
    EXPECT_FALSE(f.browser->gameObject().ActiveInHierarchy());  // closed with the choice
}

TEST(FileBrowser, ARefusedFolderShowsAccessDeniedOnItsRowForTwoSecondsEvenWhenTappedTwice) {
    FakeTree tree;
    BrowserFixture f(tree.Lister());
    f.browser->Open();
    f.Settle();
    const Items before = f.browser->Items();

    f.Tap("locked");
    f.Settle();
    // The message is already up when this time is taken, so its two seconds end no later than
    // about first + 2.0. The checks at 1.9 and 2.05 sit on either side of that end.
    const double first = f.engine->GetTime().RealTime();
    EXPECT_EQ(f.RowText("locked"), "Access denied!");
    while (f.engine->GetTime().RealTime() < first + 1.0) f.engine.Step();
    // While the message shows: it neither becomes the title to restore nor starts anew.
    f.Tap("locked");
    f.Settle();
    EXPECT_EQ(f.RowText("locked"), "Access denied!");
    ASSERT_LT(f.engine->GetTime().RealTime() - first, 1.9);  // the second tap landed inside the message

    while (f.engine->GetTime().RealTime() < first + 1.9) f.engine.Step();
    EXPECT_EQ(f.RowText("locked"), "Access denied!");
    while (f.engine->GetTime().RealTime() < first + 2.05) f.engine.Step();
    // The second tap came at first + 1.0 or later. Had it restarted the message, the row would
    // still read "Access denied!" until about first + 3.0; had it saved the message as the title,
    // that text would have been put back here.
    EXPECT_EQ(f.RowText("locked"), "locked");
    EXPECT_EQ(f.browser->ShownTitle(static_cast<std::size_t>(f.IndexOf("locked"))), "locked");
    EXPECT_EQ(f.browser->Items(), before);
    EXPECT_EQ(f.browser->ShownFolder(), "/music");

    // Listed directly rather than tapped: only "NO ACCESS", the rows stay.
    f.browser->CreateSection("/music/locked");
    f.Settle();
    // The count covers the whole test, so it also shows that the two refused taps did not log this
    // line.
    EXPECT_EQ(f.Logged("NO ACCESS"), 1);
    EXPECT_EQ(f.Logged("CreateSection: /music/locked"), 0);
    EXPECT_EQ(f.browser->Items(), before);
    EXPECT_EQ(f.RowText("locked"), "locked");
    // A folder that vanished changes nothing either.
    f.browser->CreateSection("/music/gone");
    f.Settle();
    EXPECT_EQ(f.browser->Items(), before);
}

// A lister that holds "/slow" until the test lets it go or the listing is cancelled.
struct GatedTree {
    FakeTree tree;
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token, which lets a cancelled
    // listing wake up without a notification.
    std::condition_variable_any cv;
    bool entered = false;
    bool released = false;
    // Atomic because the worker writes it and the test reads it without taking the mutex.
    std::atomic<bool> sawCancel = false;

    FolderLister Lister() {
        FolderLister inner = tree.Lister();
        return [this, inner](const std::string& folder, const std::stop_token& stop) {
            if (folder == "/slow") {
                std::unique_lock lock(mutex);
                entered = true;
                cv.notify_all();
                cv.wait(lock, stop, [this] { return released; });
                if (stop.stop_requested()) sawCancel = true;
                // A cancelled listing still returns a result instead of throwing, so the test
                // shows that the browser itself ignores it.
                return FolderContents{{"/slow/never"}, {}};
            }
            return inner(folder, stop);
        };
    }
    // Returns once the worker is inside "/slow". Without this wait, a newer request could arrive
    // before the listing had started, and nothing would be cancelled in flight.
    void WaitEntered() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return entered; });
    }
};

TEST(FileBrowser, ANewerListingCancelsOneInFlightAndDropsOneAlreadyRead) {
    GatedTree gated;
    BrowserFixture f(gated.Lister());
    f.browser->Open();
    f.Settle();

    // Running on the worker: the newer request cancels it.
    f.browser->CreateSection("/slow");
    gated.WaitEntered();
    f.browser->CreateSection("/music/Rock");
    f.Settle();
    EXPECT_TRUE(gated.sawCancel);
    EXPECT_EQ(f.browser->ShownFolder(), "/music/Rock");
    // Extra frames give a late "/slow" result the chance to arrive and wrongly replace the folder
    // shown.
    for (int i = 0; i < 10; ++i) f.engine.Step();
    EXPECT_EQ(f.browser->ShownFolder(), "/music/Rock");
    EXPECT_FALSE(f.log.Contains(Engine::LogLevel::Info, "CreateSection: /slow"));

    // Read and waiting in the main-thread queue: dropped there.
    f.browser->CreateSection("/music");
    // Waits without stepping, since a frame would run the queue and apply the listing. One pending
    // entry means "/music" has been read but not yet shown.
    for (int i = 0; i < 5000 && f.engine->MainThread().PendingCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(f.engine->MainThread().PendingCount(), 1u);
    f.browser->CreateSection("/");
    f.Settle();
    EXPECT_EQ(f.browser->ShownFolder(), "/");
    EXPECT_EQ(f.browser->Items(), (Items{Dir("/music", "music")}));
    EXPECT_EQ(f.Logged("CreateSection: /music"), 1);  // only the first, from Open

    // Torn down mid-listing: the worker is cancelled and joined, nothing arrives afterwards.
    {
        // entered is still true from the first "/slow", and WaitEntered would return at once
        // without this reset. The inner scope frees the mutex first, because WaitEntered and the
        // lister both lock it.
        std::lock_guard lock(gated.mutex);
        gated.entered = false;
    }
    f.browser->CreateSection("/slow");
    gated.WaitEntered();
}

// Runs the real lister on disk. The rows must come out sorted whatever order the file system
// returns, and the back row leads to the temporary folder's parent, so the top folder is a
// starting point and not a limit.
TEST(FileBrowser, ListsARealFolder) {
    TempFolder root;
    std::filesystem::create_directories(root / "Albums");
    std::filesystem::create_directories(root / ".config");
    for (const char* name : {"b.mp3", "A.OGG", ".secret.mp3", "readme.txt"})
        std::ofstream(root / name) << "x";
    BrowserFixture f(FileSystemLister, root.Path().string());
    f.browser->Open();
    f.Settle();
    const std::string r = root.Path().string();
    EXPECT_EQ(f.browser->Items(),
              (Items{Back(root.Path().parent_path().string()), Dir(r + "/Albums", "Albums"),
                     File(r + "/A.OGG", "A"), File(r + "/b.mp3", "b")}));
}

}  // namespace
