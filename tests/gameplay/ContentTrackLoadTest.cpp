#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "content/ContentToolServerFixture.hpp"
#include "content/ContentToolSession.hpp"
#include "content/CryptoHelper.hpp"
#include "content/MidiBytes.hpp"
#include "gameplay/TrackLoader.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace {

using Kelmora::ContentTool::KelInfoWithContent;

class Host : public Engine::Component {};

struct Outcome {
    std::optional<Lumenrun::LoadedTrack> loaded;
    std::optional<std::string> error;
    bool Done() const { return loaded || error; }
};

// Plays the content-tool entry (audio key, note key) of a served folder through the loader.
struct LoadFixture {
    ContentToolTesting::ServedFolder served;
    TestSupport::HeadlessEngine engine{1.0 / 60};
    Host& host = engine->CreateGameObject("Play").AddComponent<Host>();
    Lumenrun::TrackLoader loader{host};
    const Kelmora::Content::ContentKey key{"author phrase", {1, 2, 3, 4, 5, 6, 7, 8}};

    LoadFixture() {
        ::setenv("GLOWDASH_CONTENT_PASS_PHRASE", key.passPhrase.c_str(), 1);
        ::setenv("GLOWDASH_CONTENT_SALT_HEX", "0102030405060708", 1);
        std::vector<float> tone(std::size_t{11025} * 2);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 30) % 2 ? 0.2f : -0.2f;
        Engine::WriteAudioFile((served.dir / "songs" / "Star.mp3").string(), Engine::AudioFileFormat::Wav, 1,
                               11025, tone);
        using namespace MidiBytes;
        const auto midi = File(
            {Join({Tempo(0, 500000), On(480, 72), Off(60, 72), On(420, 73), Off(60, 73), EndOfTrack()})});
        Engine::FileSystem::WriteAtomic(served.dir / "songs" / "Star.bin",
                                        Kelmora::Content::CryptoHelper::EnCryptContentFile(midi, key));
        Engine::FileSystem::WriteAtomic(served.dir / "songs" / "Plain.bin", midi);
    }
    ~LoadFixture() {
        ::unsetenv("GLOWDASH_CONTENT_PASS_PHRASE");
        ::unsetenv("GLOWDASH_CONTENT_SALT_HEX");
    }

    Outcome Load(const std::string& audio, const std::string& notes) {
        auto& session = Lumenrun::ContentToolSession::Instance();
        const std::string base = served.Server().StorageBase();
        session.ContentList =
            std::vector<KelInfoWithContent>{{"Star", "Kel", base + audio, base + notes, ""}};
        session.SelectedTrackIndex = 0;
        Outcome outcome;
        loader.LoadContentTrack([&outcome](const Lumenrun::LoadedTrack& l) { outcome.loaded = l; },
                                [&outcome](const std::string& e) { outcome.error = e; });
        EXPECT_TRUE(ContentToolTesting::StepUntil(engine, [&outcome] { return outcome.Done(); }));
        return outcome;
    }
};

TEST(ContentTrackLoad, DownloadsDecryptsAndGeneratesTheEasyNotes) {
    LoadFixture f;
    Engine::LogCapture log(true);
    const Outcome outcome = f.Load("songs/Star.mp3", "songs/Star.bin");
    ASSERT_TRUE(outcome.loaded) << outcome.error.value_or("");
    const Lumenrun::LoadedTrack& loaded = *outcome.loaded;
    EXPECT_EQ(loaded.Track.Name, "Star");
    EXPECT_EQ(loaded.Track.BPM, Lumenrun::TrackLoader::kContentTrackBpm);
    ASSERT_EQ(loaded.Track.NotesData.size(), 2u);
    EXPECT_FLOAT_EQ(loaded.Track.NotesData[0]->timeAppear, 0.5f);
    EXPECT_EQ(loaded.Track.NotesData[1]->stringIndex, 1);
    EXPECT_TRUE(loaded.PlayClip);
    ASSERT_TRUE(loaded.Clip);
    EXPECT_NEAR(loaded.Clip->length(), 2.0f, 0.01f);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "map len: "));
}

TEST(ContentTrackLoad, EachFailureIsRejectedWithItsLine) {
    LoadFixture f;
    Engine::LogCapture log(true);
    struct Case {
        std::string audio, notes, error;
    } cases[] = {
        {"songs/None.mp3", "songs/Star.bin", "load track HTTP/1.1 404"},
        {"songs/Star.bin", "songs/Star.bin", "load track "},
        {"songs/Star.mp3", "songs/None.bin", "load map HTTP/1.1 404"},
        {"songs/Star.mp3", "songs/Plain.bin", "read notes error: "},
    };
    for (const Case& c : cases) {
        const Outcome outcome = f.Load(c.audio, c.notes);
        ASSERT_TRUE(outcome.error) << c.audio << " " << c.notes;
        EXPECT_EQ(outcome.error->rfind(c.error, 0), 0u) << *outcome.error;
    }
    Lumenrun::ContentToolSession::Instance().ContentList.reset();
    std::optional<std::string> none;
    f.loader.LoadContentTrack([](const Lumenrun::LoadedTrack&) {},
                              [&none](const std::string& e) { none = e; });
    EXPECT_EQ(none, "no content-tool song is selected");
}

}  // namespace
