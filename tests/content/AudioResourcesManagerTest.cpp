/*
 * Sends songs through AudioResourcesManager::GetAudioClip from request to answer, using an HTTP
 * server on the loopback address and files in a scratch data folder. Each test registers its songs
 * first, then requests them through the fixture's Get, which steps the scene until one of the two
 * callbacks has answered. The tests then compare the clip with the log lines, the files in the
 * tracks folder, the server's request count and the recorded analytics events. Together these show
 * which source served the song: a shipped asset, a file on disk or a download.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "content/AudioResourcesManager.hpp"
#include "content/SongAudioFixture.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/LocalSdks.hpp"
#include "save/DataSave.hpp"
#include "save/DataSaver.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/FirebaseManager.hpp"
#include "services/ServicesHarness.hpp"

namespace {

namespace fs = std::filesystem;
using Engine::LogLevel;
using Lumenrun::AudioResourcesManager;

// Binary mode keeps every byte as stored, so a cached file can be compared with the served bytes.
// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder that does not exist gives the same empty list as an empty one, so a test for "nothing
// cached" need not know whether the folder was ever created.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no guaranteed order; sorting makes the list comparable with a
    // literal.
    std::sort(names.begin(), names.end());
    return names;
}

// Serves "/song.wav", "/flaky.wav" (404 on its first request, the song afterwards) and
// "/page.mp3" (a web page), counting the requests.
class SongServer {
public:
    // The tone is written to a file once and read back into memory, so the handlers never touch
    // the disk. They are registered before the listening thread starts.
    SongServer() {
        TestSupport::TempFolder dir;
        const auto wav = (dir / "song.wav").string();
        Engine::WriteAudioFile(wav, Engine::AudioFileFormat::Wav, 1, 11025,
                               TestSupport::Tone(1.0, 440, 11025, 1));
        song = ReadFile(wav);
        server_.Get("/song.wav", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content(song, "audio/wav");
        });
        server_.Get("/flaky.wav", [this](const httplib::Request&, httplib::Response& res) {
            // The old value is tested: the first request sees 0 and gets the 404, later ones see 1
            // or more and get the song. The counter is shared by the three paths, so a request for
            // another path beforehand would use up the failure.
            if (hits++ == 0) {
                res.status = 404;
                return;
            }
            res.set_content(song, "audio/wav");
        });
        // The content type claims audio while the body is HTML, so only looking at the data itself
        // can reveal the mismatch.
        server_.Get("/page.mp3", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("<html>moved</html>", "audio/mpeg");
        });
        // Binding before the thread starts fixes the port, which Url needs. Letting the system
        // choose a free port keeps parallel test runs from colliding.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until the server is stopped, hence the thread of its own. The
        // constructor then waits until the server reports that it is running.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // stop() must come first: it makes the listening call return, and join() would otherwise wait
    // forever. Without the join, destroying a running std::thread would terminate the program.
    ~SongServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Written before the server thread starts and only read afterwards, so it needs no lock.
    std::string song;
    // Atomic because the handlers count on the server's threads while the test reads it on its
    // own.
    std::atomic<int> hits{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// The outcome of one GetAudioClip.
struct Outcome {
    // Set by either callback; finding it already set is how a second answer is noticed.
    bool done = false;
    // Empty when no error was reported, which differs from an error with an empty text.
    std::optional<std::string> error;
    Engine::AudioClipPtr clip;
    std::vector<float> progress;
};

class AudioResourcesManagerTest : public ::testing::Test, public SongAudioTest::SongAudioScene {
protected:
    // Analytics has to be up before a test starts a download, because the tests compare the
    // complete list of download events. Remote config is switched off as these tests do not use
    // it.
    AudioResourcesManagerTest() {
        sdks = std::make_unique<Engine::Sdk::LocalSdks>(*context);
        auto& firebase = context->CreateGameObject("Firebase")
                             .AddComponent<Kelmora::Utils::FirebaseManager>(sdks->Firebase());
        firebase.enableFirebaseRemoteConfig = false;
        firebase.Init();
        StepUntil([&] { return firebase.IsFirebaseAnalyticInitSuccess(); });
    }
    ~AudioResourcesManagerTest() override { sdks.reset(); }

    // Runs one request to its end and returns what the callbacks delivered. It returns only after
    // an answer, so a request that is meant to stay unanswered cannot go through here.
    Outcome Get(const std::string& songId, bool withProgress = false) {
        // The callbacks share ownership of the outcome, so one that is called after Get has
        // returned still writes to live memory.
        auto outcome = std::make_shared<Outcome>();
        AudioResourcesManager::ProgressCallback progress;
        if (withProgress) progress = [outcome](float p) { outcome->progress.push_back(p); };
        AudioResourcesManager::Instance().GetAudioClip(
            *loader, songId,
            [outcome](const std::string& e) {
                EXPECT_FALSE(outcome->done) << "answered twice";
                outcome->done = true;
                outcome->error = e;
            },
            [outcome](const Engine::AudioClipPtr& c) {
                EXPECT_FALSE(outcome->done) << "answered twice";
                outcome->done = true;
                outcome->clip = c;
            },
            progress);
        // Even a song that is already on disk must answer in a later frame, never from inside
        // GetAudioClip.
        EXPECT_FALSE(outcome->done) << "answered in the calling frame";
        StepUntil([&] { return outcome->done; });
        Step(2);  // nothing more may come
        return *outcome;
    }

    // Gives each download event as "event song reason". A missing parameter becomes empty text but
    // its separator stays, which is why the expected strings for start and success end in a blank.
    std::vector<std::string> DownloadEvents() const {
        std::vector<std::string> out;
        for (const auto& line : TestSupport::ReadAnalytics(sdks->Recorder().File()))
            if (line.destination == "firebase" && line.event.starts_with("get_mp3"))
                out.push_back(line.event + " " + line.params.value("song_id", "") + " " +
                              line.params.value("reason", ""));
        return out;
    }

    SongServer server;
    std::unique_ptr<Engine::Sdk::LocalSdks> sdks;
};

TEST_F(AudioResourcesManagerTest, ADownloadIsCachedAndTheNextRequestReadsTheCacheWithoutAnalytics) {
    AddSong("dl", "", server.Url("/song.wav"));
    Engine::LogCapture log(true);

    const Outcome first = Get("dl");
    ASSERT_TRUE(first.clip) << first.error.value_or("");
    EXPECT_NEAR(first.clip->length(), 1.0f, 1e-3f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ON_SERVER"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "LoadingAudioClip: " + server.Url("/song.wav")));
    const fs::path cache = TracksFolder() / "dl.mp3";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "writing to: " + cache.string()));
    // The cache holds the served bytes unchanged: WAV data under an .mp3 name, which the second
    // request below still has to decode.
    EXPECT_EQ(ReadFile(cache), server.song);
    EXPECT_EQ(FilesIn(TracksFolder()), std::vector<std::string>{"dl.mp3"});  // no temporary left over
    EXPECT_EQ(DownloadEvents(), (std::vector<std::string>{"get_mp3_start dl ", "get_mp3_success dl "}));

    // The first request's lines must go, or the check below that nothing is written would find the
    // old "writing to: ".
    log.Clear();
    const Outcome second = Get("dl");
    ASSERT_TRUE(second.clip) << second.error.value_or("");
    EXPECT_NEAR(second.clip->length(), 1.0f, 1e-3f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ON_DISK"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "LoadingAudioClip: file://" + cache.string()));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "writing to: "));
    // The counter still includes the first download, so 1 means that the second request did not
    // reach the server. The two events below are likewise those of the first request.
    EXPECT_EQ(server.hits, 1);
    EXPECT_EQ(DownloadEvents().size(), 2u);
}

TEST_F(AudioResourcesManagerTest, AFailedDownloadWritesNothingAndTheNextRequestDownloadsAgain) {
    AddSong("flaky", "", server.Url("/flaky.wav"));
    Engine::LogCapture log(true);

    const Outcome failed = Get("flaky");
    EXPECT_FALSE(failed.clip);
    EXPECT_EQ(failed.error, "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "HTTP/1.1 404 Not Found"));
    EXPECT_EQ(FilesIn(TracksFolder()), std::vector<std::string>{});
    EXPECT_EQ(DownloadEvents(), (std::vector<std::string>{"get_mp3_start flaky ",
                                                          "get_mp3_fail flaky HTTP/1.1 404 Not Found"}));

    log.Clear();
    const Outcome retried = Get("flaky");
    ASSERT_TRUE(retried.clip) << retried.error.value_or("");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ON_SERVER"));
    // One hit for the 404 and one for the retry: the failure was neither remembered nor retried
    // within the first request.
    EXPECT_EQ(server.hits, 2);
    EXPECT_EQ(ReadFile(TracksFolder() / "flaky.mp3"), server.song);
}

TEST_F(AudioResourcesManagerTest, AnAnswerThatIsNotAudioFailsAndIsNotCached) {
    AddSong("page", "", server.Url("/page.mp3"));
    const Outcome failed = Get("page");
    EXPECT_FALSE(failed.clip);
    ASSERT_TRUE(failed.error);
    // Only the presence of a message is required here, not its wording.
    EXPECT_FALSE(failed.error->empty());
    EXPECT_EQ(server.hits, 1);
    EXPECT_FALSE(fs::exists(TracksFolder() / "page.mp3"));
}

TEST_F(AudioResourcesManagerTest, ShippedAudioNeverTouchesTheCache) {
    const fs::path shipped = AddShippedAudio("theme", 0.5);
    AddSong("builtin", "theme", server.Url("/song.wav"));
    fs::create_directories(TracksFolder());
    const fs::path stale = TracksFolder() / "builtin.mp3";
    // This file sits where a download of the song would be cached. Reading it would fail to decode
    // and writing it would replace the text, so both kinds of access would show.
    Engine::FileSystem::WriteTextAtomic(stale, "not audio");
    Engine::LogCapture log(true);

    const Outcome outcome = Get("builtin");
    ASSERT_TRUE(outcome.clip) << outcome.error.value_or("");
    // The shipped tone lasts 0.5 s and the server's 1 s, so the length tells which one was
    // decoded.
    EXPECT_NEAR(outcome.clip->length(), 0.5f, 1e-3f);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "IN_STR_ASS"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "LoadingAudioClip: file://" + shipped.string()));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "writing to: "));
    EXPECT_EQ(ReadFile(stale), "not audio");
    EXPECT_EQ(server.hits, 0);
    EXPECT_TRUE(DownloadEvents().empty());
}

TEST_F(AudioResourcesManagerTest, ShippedAudioProgressIsZeroThenTheRoutinesFirstValueThenOne) {
    AddShippedAudio("theme", 0.5);
    AddSong("builtin", "theme", "");
    const Outcome outcome = Get("builtin", true);
    ASSERT_TRUE(outcome.clip);
    // Only the first three values are fixed; more may follow as long as they stay between 0 and 1.
    ASSERT_GE(outcome.progress.size(), 3u);
    EXPECT_EQ(outcome.progress[0], 0.0f);  // before the routine starts
    EXPECT_EQ(outcome.progress[1], 0.0f);  // the routine's first poll, made as it starts
    EXPECT_EQ(outcome.progress[2], 1.0f);  // right after starting it
    for (float p : outcome.progress) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 1.0f);
    }
}

TEST_F(AudioResourcesManagerTest, SongIdsThatAreNotFileNamesAreDownloadedWithoutCaching) {
    // Covers an empty id, both kinds of slash, two dots alone or inside a name, and control
    // characters. The explicit length 5 counts the four letters and the control byte.
    const std::vector<std::string> ids{
        "", "../escape", "a/b", "a\\b", "..", "x..y", std::string("bell\x01", 5), "tab\tid"};
    for (const auto& id : ids) AddSong(id, "", server.Url("/song.wav"));
    for (const auto& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(AudioResourcesManager::IsSafeSongId(id));
        const int before = server.hits;
        // Two attempts are needed: a cached copy would be used only by the second, leaving the
        // count at before + 1.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Outcome outcome = Get(id);
            EXPECT_TRUE(outcome.clip) << outcome.error.value_or("");
        }
        EXPECT_EQ(server.hits, before + 2);  // never read from a cache either
    }
    EXPECT_EQ(FilesIn(TracksFolder()), std::vector<std::string>{});
    // Joined to a folder, "../escape" names a file outside it, so the data folder and its parent
    // are searched too.
    EXPECT_FALSE(fs::exists(data / "escape.mp3"));
    EXPECT_FALSE(fs::exists(data.Path().parent_path() / "escape.mp3"));
    EXPECT_TRUE(AudioResourcesManager::IsSafeSongId("song_01.v2"));
}

TEST_F(AudioResourcesManagerTest, AUserTrackIsOnDiskEvenWhenItsFileIsGone) {
    Lumenrun::DataSaver::Install(data.Path());
    const fs::path music = data / "mine.wav";
    Engine::WriteAudioFile(music.string(), Engine::AudioFileFormat::Wav, 1, 11025,
                           TestSupport::Tone(0.25, 440, 11025, 1));
    auto save = std::make_shared<Lumenrun::DataSave>();
    // The id comes from the save record, so the record has to be saved before the song is
    // requested by that id.
    const std::string id = save->AddUserTrackSave(music.string(), 100);
    Lumenrun::DataSaver::Instance().Save(settings->PathSaves, save);
    Engine::LogCapture log(true);

    const Outcome present = Get(id);
    ASSERT_TRUE(present.clip) << present.error.value_or("");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "GetSongMp3Filename for user track"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ON_DISK"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "LoadingAudioClip: file://" + music.string()));

    fs::remove(music);
    log.Clear();
    const Outcome gone = Get(id);
    EXPECT_FALSE(gone.clip);
    ASSERT_TRUE(gone.error);
    EXPECT_FALSE(gone.error->empty());
    // The source is still reported as on disk with the file removed, so the error comes from the
    // loading that follows and no download is tried in its place.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "ON_DISK"));
    EXPECT_TRUE(DownloadEvents().empty());
    EXPECT_FALSE(fs::exists(TracksFolder() / (id + ".mp3")));

    // A user track without a save record, and a song the catalogue does not have, fail later.
    EXPECT_EQ(Get("user_99").error, "not found user track with songId user_99");
    EXPECT_EQ(Get("unknown").error, "Not found song with id: unknown");
}

TEST_F(AudioResourcesManagerTest, StoppingTheCallerEndsTheLoadWithoutAnAnswer) {
    AddSong("dl", "", server.Url("/song.wav"));
    bool answered = false;
    // Calls the manager directly because Get would wait for an answer that must not come.
    // Capturing the local by reference works since it outlives the steps below.
    AudioResourcesManager::Instance().GetAudioClip(
        *loader, "dl", [&](const std::string&) { answered = true; },
        [&](const Engine::AudioClipPtr&) { answered = true; });
    // The load was started on this object's loader, so destroying it ends the load. The loader
    // must not be used after this.
    context->Destroy(loader->gameObject());
    Step(8);  // past the routine's 0.5 s wait
    EXPECT_FALSE(answered);
    EXPECT_FALSE(fs::exists(TracksFolder() / "dl.mp3"));
}

}  // namespace
