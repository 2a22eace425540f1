// The player's settings read from the stored preferences: good values, bad ones falling back to
// the default with a warning, and a value surviving a restart.
#include <gtest/gtest.h>

#include <fstream>

#include "core/PlayerPreferences.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Preferences.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

namespace {

using Lumenrun::PlayerPreferences;

TEST(PlayerPreferences, AudioOffsetReadsWholeNumbersInRangeAndFallsBackToZeroWithAWarning) {
    TestSupport::TempFolder dir;
    Engine::Preferences prefs(dir / "preferences.json");
    // An absent key is a normal state and differs from a stored empty string, which the table
    // below expects to warn.
    EXPECT_EQ(PlayerPreferences::AudioOffsetMs(prefs), 0);  // not stored: the default, no warning
    struct Case {
        const char* stored;
        int expected;
        bool warns;
    };
    // The range includes both ends, -500 and 500. A stored 501 is rejected and read as 0, not
    // clamped to 500. Spaces around the number are accepted, but the rest of the text must be a
    // whole number, so "12.5" and "30ms" fall back as well.
    for (const Case& c :
         {Case{"12", 12, false}, Case{"-500", -500, false}, Case{"500", 500, false}, Case{" 40 ", 40, false},
          Case{"501", 0, true}, Case{"-501", 0, true}, Case{"abc", 0, true}, Case{"", 0, true},
          Case{"12.5", 0, true}, Case{"1e400", 0, true}, Case{"nan", 0, true}, Case{"30ms", 0, true}}) {
        // A new capture for each case keeps a warning from an earlier value from counting for this
        // one.
        Engine::LogCapture log(true);
        prefs.SetString(PlayerPreferences::AudioOffsetKey, c.stored);
        EXPECT_EQ(PlayerPreferences::AudioOffsetMs(prefs), c.expected) << c.stored;
        EXPECT_EQ(log.Contains(Engine::LogLevel::Warning, "audioOffsetMs"), c.warns) << c.stored;
    }
}

TEST(PlayerPreferences, AudioOffsetSurvivesARestartAndANumberWrittenByHandCounts) {
    TestSupport::TempFolder dir;
    {
        Engine::Preferences prefs(dir / "preferences.json");
        // Writing clamps where reading rejects: 900 is stored as 500, which is in range when it is
        // read back.
        PlayerPreferences::SetAudioOffsetMs(prefs, 900);  // clamped when stored
    }
    // The first Preferences object is already destroyed and this one is built from the file, so
    // the value must have reached the disk.
    EXPECT_EQ(PlayerPreferences::AudioOffsetMs(Engine::Preferences(dir / "preferences.json")), 500);
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the next line opens it. The offset is a JSON number here, while the test above
    // stores strings; both forms must be readable.
    std::ofstream(dir / "preferences.json") << R"({"audioOffsetMs": -35, "musicVolume": 40})";
    Engine::Preferences edited(dir / "preferences.json");
    EXPECT_EQ(PlayerPreferences::AudioOffsetMs(edited), -35);
    // Volumes are stored as percentages, so 40 becomes 0.4. The effects volume is absent from the
    // file and reads as full volume.
    EXPECT_FLOAT_EQ(PlayerPreferences::MusicVolume(edited), 0.4f);
    EXPECT_FLOAT_EQ(PlayerPreferences::EffectsVolume(edited), 1.0f);
}

TEST(PlayerPreferences, TheOffsetReachesTheAudioSystem) {
    TestSupport::HeadlessEngine engine(1.0 / 60);
    PlayerPreferences::SetAudioOffsetMs(engine->Prefs(), 120);
    Lumenrun::ApplyAudioPreferences(*engine);
    // The preference is in milliseconds and the audio system works in seconds, so 120 becomes
    // 0.120.
    EXPECT_NEAR(engine->Audio().System().ListenerOffset(), 0.120, 1e-9);
}

}  // namespace
