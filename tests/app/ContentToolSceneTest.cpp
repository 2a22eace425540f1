/*
 * Takes the content-tool scenes through a headless engine, from listing songs to asking for the
 * play scene. Two tests put their songs straight into the session and load the list scene. The
 * third begins at the start scene with a local server whose folder is missing at first, and
 * configures the run through environment variables. Loading a scene just requests it, so the tests
 * apply the pending load before they look at its objects. The instance box is shared by the whole
 * process and is therefore cleared around each run.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "app/PlayScene.hpp"
#include "app/SceneFlow.hpp"
#include "content/ContentToolListAdapter.hpp"
#include "content/ContentToolServerFixture.hpp"
#include "content/ContentToolSession.hpp"
#include "content/KelContentToolEncryption.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "support/Headless.hpp"

namespace {

using Kelmora::ContentTool::KelInfoWithContent;
using Lumenrun::ContentToolSession;

// The game's scenes in a content-tool run, without outside services.
struct ContentToolRun {
    TestSupport::HeadlessEngine engine{1.0 / 60};
    explicit ContentToolRun(const std::string& first) {
        Common::InstanceBox::Clear();
        // Set before the scenes are registered, so that code running there or later finds the
        // content-tool mode already on.
        engine->Services().GetOrCreate<Glowdash::App::GameSettingsOverrides>().IsContentTool = true;
        Glowdash::App::RegisterScenes(*engine);
        // Cleared once more so the run begins with an empty box, whatever registering the scenes
        // may have put there.
        Common::InstanceBox::Clear();
        // With any other name, such as "none" or "StartScene", no scene is loaded here and the
        // test does it after its own preparation.
        if (first != "ContentToolScene") return;
        engine->LoadScene(first);
        engine->Scenes().ApplyPending();
        engine.Step(2);
    }
    // The body runs before the members are destroyed, so the box is emptied while the engine still
    // exists.
    ~ContentToolRun() { Common::InstanceBox::Clear(); }
    void Start() {
        engine->LoadScene(Glowdash::App::StartSceneName);
        engine->Scenes().ApplyPending();
    }
    // An empty result means either no rows or no list object at all, so a test for an empty list
    // should check something else as well.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        const auto* list = engine->Find("ContentTool/ContentList");
        if (list == nullptr) return out;
        for (auto* holder :
             list->GetComponent<Lumenrun::UI::Lists::ContentToolListAdapter>()->VisibleHolders())
            out.push_back(
                static_cast<Lumenrun::UI::Lists::MyListItemViewsHolder*>(holder)->titleText->GetText());
        return out;
    }
    // A path that does not exist counts as inactive, so a false result does not prove that the
    // object is there.
    bool Active(const char* path) {
        const auto* object = engine->Find(path);
        return object != nullptr && object->ActiveInHierarchy();
    }
};

void SetEnv(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

TEST(ContentToolScene, ListsTheSongsAndATapOpensThePlaySceneForIt) {
    ContentToolRun run("none");
    // Filled after the run is built, because its constructor clears the shared box, and before the
    // scene that shows the songs is loaded.
    ContentToolSession::Instance().ContentList =
        std::vector<KelInfoWithContent>{{"Star", "Kel", "http://s/a.mp3", "http://s/a.bin", "2"},
                                        {"Moon", "", "http://s/b.mp3", "http://s/b.bin", "1"}};
    run.engine->LoadScene("ContentToolScene");
    run.engine->Scenes().ApplyPending();
    run.engine.Step(2);
    EXPECT_EQ(run.Rows(), (std::vector<std::string>{"#0 Star", "#1 Moon"}));
    EXPECT_FALSE(run.Active("ContentTool/NoContent"));

    Engine::LogCapture log(true);
    auto* list = run.engine->Find("ContentTool/ContentList");
    auto holders = list->GetComponent<Lumenrun::UI::Lists::ContentToolListAdapter>()->VisibleHolders();
    // Taps the second row, so a selection stuck at index 0 would be noticed.
    static_cast<Lumenrun::UI::Lists::MyListItemViewsHolder*>(holders[1])->button->onClick.Invoke();
    EXPECT_EQ(ContentToolSession::Instance().SelectedTrackIndex, 1);
    EXPECT_EQ(ContentToolSession::Instance().SelectedTrack()->songName, "Moon");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "click item 1"));
    // The request is not applied, so the play scene itself is never loaded in this test.
    ASSERT_TRUE(run.engine->Scenes().PendingScene());
    EXPECT_EQ(*run.engine->Scenes().PendingScene(), "GameScene");
}

TEST(ContentToolScene, NoSongsShowsNoContentAndGoesNowhere) {
    // Covers both a session whose list was never set and one holding an empty list.
    for (const bool listed : {false, true}) {
        ContentToolRun run("none");
        if (listed) ContentToolSession::Instance().ContentList = std::vector<KelInfoWithContent>{};
        run.engine->LoadScene("ContentToolScene");
        run.engine->Scenes().ApplyPending();
        run.engine.Step(2);
        EXPECT_TRUE(run.Rows().empty());
        EXPECT_TRUE(run.Active("ContentTool/NoContent"));
        // Index 0 is already out of range here, so the click must select no track and request no
        // scene.
        run.engine->Signals().Send(Lumenrun::SignalOnClickedItem(0));
        EXPECT_FALSE(run.engine->Scenes().PendingScene());
        EXPECT_EQ(ContentToolSession::Instance().SelectedTrack(), nullptr);
    }
}

TEST(ContentToolScene, AListingFailureShowsItsErrorAndRetryListsAgain) {
    ContentToolTesting::ServedFolder served;
    served.Write("songs/Star.mp3");
    served.Write("songs/Star.bin");
    // The variables are in place before the run is built and the start scene is loaded.
    SetEnv("GLOWDASH_CONTENT_TOOL_HOST", served.Server().BaseUrl());
    SetEnv("GLOWDASH_CONTENT_TOOL_STORAGE", served.Server().StorageBase());
    SetEnv("GLOWDASH_CONTENT_TOOL_PASSWORD", "abc123");
    // The key names a folder the server does not have yet, as only "songs" was written. That is
    // where the 404 below comes from.
    SetEnv("GLOWDASH_CONTENT_TOOL_FOLDER_KEY",
           Kelmora::ContentTool::KelContentToolEncryption::Encrypt("gone", "abc123"));
    SetEnv("GLOWDASH_DEPLOYMENT_SETTINGS", (served.dir / "none.json").string());

    Engine::LogCapture log(true);
    ContentToolRun run("StartScene");
    run.Start();
    // The answer comes from a server, so the engine is stepped until the error shows and not for a
    // fixed number of frames.
    ASSERT_TRUE(ContentToolTesting::StepUntil(run.engine,
                                              [&] { return run.Active("SplashScreen/ContentToolError"); }));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "ContentTool: result DownloadFailed: "));
    const auto* error =
        run.engine->Find("SplashScreen/ContentToolError/Error")->GetComponent<Engine::UI::Text>();
    EXPECT_NE(error->GetText().find("404"), std::string::npos) << error->GetText();
    EXPECT_EQ(run.engine->ActiveSceneName(), "StartScene");

    // The folder appears; the retry lists it and opens the list.
    std::filesystem::create_directories(served.dir / "gone");
    // This pair uses the ending "encrypted" where the other songs have "bin", so the listing has
    // to accept both.
    served.Write("gone/Moon.mp3");
    served.Write("gone/Moon.encrypted");
    run.engine->Find("SplashScreen/ContentToolError/Retry")
        ->GetComponent<Engine::UI::Button>()
        ->onClick.Invoke();
    // Checked without a step in between: the click itself must hide the error.
    EXPECT_FALSE(run.Active("SplashScreen/ContentToolError"));
    ASSERT_TRUE(ContentToolTesting::StepUntil(
        run.engine, [&] { return run.engine->ActiveSceneName() == "ContentToolScene"; }));
    run.engine.Step(2);
    EXPECT_EQ(run.Rows(), std::vector<std::string>{"#0 Moon"});
    // The capture began before the run, so this covers the failed listing as well as the retry.
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("abc123"), std::string::npos) << line.text;
    // The environment belongs to the process, and later tests in it must not inherit these values.
    for (const char* name :
         {"GLOWDASH_CONTENT_TOOL_HOST", "GLOWDASH_CONTENT_TOOL_STORAGE", "GLOWDASH_CONTENT_TOOL_PASSWORD",
          "GLOWDASH_CONTENT_TOOL_FOLDER_KEY", "GLOWDASH_DEPLOYMENT_SETTINGS"})
        ::unsetenv(name);
}

}  // namespace
