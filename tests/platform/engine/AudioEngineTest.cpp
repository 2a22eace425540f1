/*
 * Checks how audio clips and mixers are found through Resources, and how playback follows the
 * engine's frames. The clip test writes its own small files into a temporary folder, while the
 * mixer test uses the default assets. Playback tests run on a headless engine with frames of 0.02
 * seconds, so a position in a song follows from the number of steps and not from the clock.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/audio/AudioPlayer.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/AudioEngine.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

namespace {

// "mp3/" + name finds the song whatever its supported extension; other files of that name do not
// count, and unsafe or missing paths give null.
TEST(AudioEngine, ClipsByPathFindAnySupportedExtension) {
    TestSupport::TempFolder assets;
    std::filesystem::create_directories(assets / "mp3");
    Engine::WriteAudioFile((assets / "mp3/intro.ogg").string(), Engine::AudioFileFormat::Ogg, 2, 44100,
                           TestSupport::Tone(0.5, 440));
    Engine::WriteAudioFile((assets / "mp3/bell.wav").string(), Engine::AudioFileFormat::Wav, 1, 22050,
                           TestSupport::Tone(0.25, 880, 22050, 1));
    std::ofstream(assets / "mp3/intro.txt") << "credits";  // sorts before intro.ogg
    std::ofstream(assets / "mp3/broken.mp3") << "not audio";
    Engine::Resources resources(assets.Path());
    Engine::AudioEngine audio(resources, true);
    Engine::LogCapture log(true);

    auto intro = audio.LoadClip("mp3/intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->name(), "intro");
    // Samples are counted per channel: 0.5 s at 44100 Hz is 22050, not doubled for stereo.
    EXPECT_EQ(intro->samples(), 22050);
    auto bell = audio.LoadClip("mp3/bell.wav", Engine::AudioClipLoadType::Streaming);
    ASSERT_NE(bell, nullptr);
    EXPECT_EQ(bell->frequency(), 22050);
    // A missing song, a file that does not decode, a path leaving the assets and an absolute path
    // all give null instead of an exception. The log is what tells the first three apart.
    for (const char* bad : {"mp3/missing", "mp3/broken", "../mp3/intro", "/etc/passwd"}) {
        EXPECT_EQ(audio.LoadClip(bad), nullptr) << bad;
    }
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Audio resource not found: mp3/missing"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Resource path refused: ../mp3/intro"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Cannot decode audio"));
}

TEST(AudioEngine, MixerResourceIsLoadedOnceFromTheAssets) {
    Engine::Resources resources(Engine::Resources::DefaultRoot());
    Engine::AudioEngine audio(resources, true);
    auto mixer = audio.LoadMixer("AudioMixer");
    ASSERT_NE(mixer, nullptr);
    // The second load has to return the same mixer object, so that values set through one user are
    // seen by the others.
    EXPECT_EQ(audio.LoadMixer("AudioMixer"), mixer);
    const auto groups = mixer->FindMatchingGroups("Pitch Group");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->audioMixer(), mixer);
    // Starts at 0, so the 1 expected below can only have been written by GetFloat.
    float value = 0;
    EXPECT_TRUE(mixer->GetFloat("PitchValue", value));
    EXPECT_EQ(value, 1.0f);
    Engine::LogCapture log(true);
    EXPECT_EQ(audio.LoadMixer("NoMixer"), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Audio mixer not found: NoMixer"));
}

// The headless engine's frame loop advances playback by each frame's duration.
TEST(AudioEngine, HeadlessFramesAdvancePlayback) {
    TestSupport::HeadlessEngine engine(0.02);
    EXPECT_FALSE(engine->Audio().RealtimeOutput());
    Engine::AudioPlayer player(engine->Audio().System());
    // Ten seconds of tone outlast the one second played here (50 steps of 0.02), so the end of the
    // clip plays no part.
    player.SetClip(Engine::AudioClip::Create("song", 2, 44100, TestSupport::Tone(10.0, 220)));
    player.Play();
    engine.Step(50);
    EXPECT_NEAR(player.time(), 1.0, 1e-3);
}

}  // namespace

namespace {

TEST(AudioSource, PlaysWithItsObjectAndStopsWhenDisabled) {
    TestSupport::HeadlessEngine engine(0.02);
    auto& object = engine->CreateGameObject("Music");
    auto& source = object.AddComponent<Engine::AudioSource>();
    source.Player().SetClip(Engine::AudioClip::Create("song", 2, 44100, TestSupport::Tone(10.0, 220)));
    source.Player().Play();
    engine.Step(25);
    // 25 steps of 0.02 seconds.
    EXPECT_NEAR(source.Player().time(), 0.5, 1e-3);
    source.SetEnabled(false);
    // No step comes in between: disabling stops the player at once.
    EXPECT_FALSE(source.Player().isPlaying());
    source.SetEnabled(true);  // plays on enable (playOnAwake), from the start
    engine.Step(5);
    // 5 steps of 0.02 seconds. Had it resumed where it stopped, the time would be about 0.6.
    EXPECT_NEAR(source.Player().time(), 0.1, 1e-3);
    // Without playOnAwake the same disable and enable must leave the player silent.
    source.SetPlayOnAwake(false);
    source.SetEnabled(false);
    source.SetEnabled(true);
    EXPECT_FALSE(source.Player().isPlaying());
    // The references object and source must not be used from here on; the step runs a frame after
    // the removal.
    engine->Destroy(object);
    engine.Step();
}

}  // namespace
