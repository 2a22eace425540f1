// The menu's settings panel and its calibration screen in the headless engine: rows that store
// what the player sets, the audio offset applied at once, the calibration's median of a tapped
// metronome, Esc closing the screens in order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/PlayerPreferences.hpp"
#include "menus/AudioCalibration.hpp"
#include "menus/MenuFixture.hpp"
#include "menus/SettingsPanel.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/ui/Button.hpp"

namespace {

using Lumenrun::AudioCalibration;
using Lumenrun::PlayerPreferences;

class SettingsPanelTest : public MenuTesting::MenuFixture {
protected:
    // The handler is invoked directly, so the visibility check keeps a test from pressing what a
    // player could not reach. A failed ASSERT leaves only this helper: the test is marked as
    // failed but its next lines still run.
    void Press(const std::string& path) {
        Engine::GameObject* object = engine->Find(path);
        ASSERT_NE(object, nullptr) << path;
        auto* button = object->GetComponent<Engine::UI::Button>();
        ASSERT_NE(button, nullptr) << path;
        ASSERT_TRUE(object->ActiveInHierarchy()) << path;
        button->onClick.Invoke();
    }
    // "(none)" stands for a missing row; a row that exists must carry a Text on its Value object.
    std::string Value(const std::string& row) {
        auto* object = engine->Find(kPanel + "Box/Row_" + row + "/Value");
        return object != nullptr ? object->GetComponent<Engine::UI::Text>()->GetText() : "(none)";
    }
    bool Active(const std::string& path) {
        Engine::GameObject* object = engine->Find(path);
        return object != nullptr && object->ActiveInHierarchy();
    }
    // Sends the signal of a real key press, then one frame for the screens to react.
    void Escape() {
        engine->Signals().Send(Engine::KeyPressedSignal{Engine::Key::Escape});
        engine.Step();
    }
    // Ends with a slash for joining child paths, which is why the checks on the panel itself spell
    // its path out.
    const std::string kPanel = "MenuScreen/SettingsArea/SettingsPanel/";
};

// The keys' lane snapping: on by default, one press of its toggle turns it off for the next run.
TEST_F(SettingsPanelTest, LaneSnappingIsAToggleRow) {
    OpenMenu();
    Press("MenuScreen/Header/ButtonSettings");
    engine.Step();
    const std::string toggle = kPanel + "Box/Row_laneSnap/ButtonToggle";
    // Nothing is stored until the first press, so "on" comes from the missing key and that press
    // has to write "0".
    EXPECT_FALSE(engine->Prefs().HasKey(PlayerPreferences::LaneSnapKey));
    Press(toggle);
    EXPECT_EQ(engine->Prefs().GetString(PlayerPreferences::LaneSnapKey), "0");
    Press(toggle);
    EXPECT_EQ(engine->Prefs().GetString(PlayerPreferences::LaneSnapKey), "1");
}

TEST_F(SettingsPanelTest, TheGearOpensRowsThatStoreTheirValuesWithinTheirRanges) {
    // Both values are stored before the menu is built; 495 lies one 5 ms step below the end of the
    // range.
    engine->Prefs().SetString(PlayerPreferences::AudioOffsetKey, "495");
    engine->Prefs().SetString(PlayerPreferences::MusicVolumeKey, "loud");  // shown as the default
    OpenMenu();
    EXPECT_FALSE(Active("MenuScreen/SettingsArea/SettingsPanel"));
    Press("MenuScreen/Header/ButtonSettings");
    engine.Step();
    ASSERT_TRUE(Active("MenuScreen/SettingsArea/SettingsPanel"));
    EXPECT_EQ(Value("audioOffsetMs"), "+495 ms");
    EXPECT_EQ(Value("musicVolume"), "100%");

    Press(kPanel + "Box/Row_audioOffsetMs/ButtonPlus");
    // 495 + 5 = 500 after the first press; the second would reach 505 and is held at 500.
    Press(kPanel + "Box/Row_audioOffsetMs/ButtonPlus");  // stays at the end of the range
    EXPECT_EQ(engine->Prefs().GetString(PlayerPreferences::AudioOffsetKey), "500");
    // The preference is in milliseconds and the listener offset in seconds: 500 becomes 0.5.
    EXPECT_NEAR(engine->Audio().System().ListenerOffset(), 0.5, 1e-9);  // applied at once
    Press(kPanel + "Box/Row_audioOffsetMs/ButtonMinus");
    // One step down from 500 gives 495, so the press beyond the end left nothing to undo.
    EXPECT_EQ(Value("audioOffsetMs"), "+495 ms");
    EXPECT_NEAR(engine->Audio().System().ListenerOffset(), 0.495, 1e-9);

    // The step starts from the shown default, 100 - 10 = 90, and replaces the unreadable "loud".
    Press(kPanel + "Box/Row_musicVolume/ButtonMinus");
    EXPECT_EQ(engine->Prefs().GetString(PlayerPreferences::MusicVolumeKey), "90");

    Press(kPanel + "Box/Row_fullscreen/ButtonToggle");
    EXPECT_EQ(engine->Prefs().GetString(PlayerPreferences::FullscreenKey), "1");
    // Besides storing the setting, the toggle leaves a request for the screen to switch.
    EXPECT_EQ(engine->GetScreen().TakeFullScreenRequest(), std::optional<bool>(true));

    // A choice cycles both ways and wraps.
    EXPECT_EQ(Value("FrameCap"), "None");
    // Going back from "None" lands on 144 and going forward returns to "None", which is stored as
    // "0".
    Press(kPanel + "Box/Row_FrameCap/ButtonPrev");
    EXPECT_EQ(Value("FrameCap"), "144");
    EXPECT_EQ(engine->Prefs().GetString("FrameCap"), "144");
    Press(kPanel + "Box/Row_FrameCap/ButtonNext");
    EXPECT_EQ(engine->Prefs().GetString("FrameCap"), "0");

    Press(kPanel + "Box/ButtonClose");
    EXPECT_FALSE(Active("MenuScreen/SettingsArea/SettingsPanel"));
    EXPECT_EQ(Scene(), "Menu");
}

TEST_F(SettingsPanelTest, EscClosesTheCalibrationThenThePanel) {
    OpenMenu();
    Press("MenuScreen/Header/ButtonSettings");
    Press(kPanel + "Box/Row_Calibrate/Button");
    engine.Step();
    ASSERT_TRUE(Active("MenuScreen/SettingsArea/CalibrationScreen"));
    Escape();
    // One key press may close one layer only; if both screens handled it, the panel would vanish
    // as well.
    EXPECT_FALSE(Active("MenuScreen/SettingsArea/CalibrationScreen"));
    EXPECT_TRUE(Active("MenuScreen/SettingsArea/SettingsPanel"));
    Escape();
    EXPECT_FALSE(Active("MenuScreen/SettingsArea/SettingsPanel"));
}

TEST(CalibrationTaps, MedianAndSpreadWithOutliersLeftOut) {
    struct Case {
        const char* name;
        std::vector<double> taps;
        double median;
        int used;
        bool usable;
    };
    // In "two stray taps" the middle of the sorted taps is 30; 240 and -200 lie far from it and
    // are dropped, leaving 8 of 10. In "wide but honest" the middle is 0 and even the taps 30 ms
    // away are kept. Three taps still give a median of 11 but are too few to be usable.
    const std::vector<Case> cases = {
        {"steady", {40, 42, 38, 41, 39, 40, 43, 37, 40, 40}, 40, 10, true},
        {"two stray taps", {30, 31, 29, 30, 32, 28, 30, 30, 240, -200}, 30, 8, true},
        {"early player", {-60, -55, -65, -58, -62, -60, -61, -59}, -60, 8, true},
        {"too few", {10, 12, 11}, 11, 3, false},
        {"wide but honest", {0, 20, -20, 10, -10, 30, -30, 0, 5, -5}, 0, 10, true},
        {"none", {}, 0, 0, false},
    };
    for (const Case& c : cases) {
        const auto result = Lumenrun::EvaluateTaps(c.taps, AudioCalibration::kClicks);
        EXPECT_NEAR(result.MedianMs, c.median, 0.51) << c.name;
        EXPECT_EQ(result.Used, c.used) << c.name;
        EXPECT_EQ(result.Usable, c.usable) << c.name;
        // Taps counts what came in and Used what was kept, so the stray taps case reports 10 and
        // 8.
        EXPECT_EQ(result.Taps, static_cast<int>(c.taps.size())) << c.name;
    }
    // The mean is 40 and the squared distances add up to 28. Dividing by 9, one less than the
    // count, and taking the root gives 1.76; dividing by 10 would give 1.67 and miss the
    // tolerance.
    EXPECT_NEAR(Lumenrun::EvaluateTaps({40, 42, 38, 41, 39, 40, 43, 37, 40, 40}, 16).SpreadMs, 1.76, 0.01);
}

// Taps 45 ms after each click heard through the engine's clock (the virtual device at 60 frames
// a second, one tap a frame) suggest 45 ms more than the stored offset; Apply stores it.
TEST(CalibrationRun, TappingLateByAFixedTimeSuggestsThatOffset) {
    TestSupport::HeadlessEngine engine(1.0 / 240);
    // A starting offset other than zero shows that the suggestion is added to the stored value and
    // does not replace it.
    PlayerPreferences::SetAudioOffsetMs(engine->Prefs(), 10);
    Lumenrun::ApplyAudioPreferences(*engine);
    auto& root = engine->CreateGameObject("Root");
    root.AddComponent<Engine::UI::RectTransform>();
    bool applied = false;
    AudioCalibration& screen =
        AudioCalibration::Build(*engine, root.transform(), [&applied] { applied = true; });
    screen.Show();
    screen.Begin(false);
    engine.Step();
    int tapped = 0;
    const double late = 0.045;
    // At 240 frames a second the limit is 12 s, which ends the loop even if the run never
    // finishes.
    for (int frame = 0; frame < 240 * 12 && screen.Running(); ++frame) {
        // The tap is timed by the player's own position, not by counting frames.
        const double position =
            screen.gameObject().GetComponent<Engine::AudioSource>()->Player().timePrecise();
        const double due = AudioCalibration::kFirstClick + AudioCalibration::kInterval * tapped + late;
        // The tap falls on the first frame at or after its due time, so it can be up to one frame
        // later than 45 ms.
        if (tapped < AudioCalibration::kClicks && position >= due) {
            screen.Tap();
            screen.Tap();  // a second tap on the same click counts for nothing
            ++tapped;
        }
        engine.Step();
    }
    ASSERT_FALSE(screen.Running());
    EXPECT_EQ(screen.Result().Used, AudioCalibration::kClicks);
    EXPECT_NEAR(screen.Result().MedianMs, 45, 4.5);  // a 240-fps frame is 4.2 ms
    // The tolerance is zero: the suggestion must be exactly 10 plus the rounded median.
    EXPECT_NEAR(screen.Suggested(), 10 + std::lround(screen.Result().MedianMs), 0);
    screen.Apply();
    EXPECT_TRUE(applied);
    EXPECT_EQ(PlayerPreferences::AudioOffsetMs(engine->Prefs()), screen.Suggested());
    EXPECT_NEAR(engine->Audio().System().ListenerOffset(), screen.Suggested() / 1000.0, 1e-9);
}

}  // namespace
