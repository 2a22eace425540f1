// The player's own settings, kept in the stored preferences (text values by key), and where the
// game applies them.
//
// Contract:
// - Each setting has a key, a range and a default. A stored value that is not a number, is out of
//   range or not finite reads as the default, with one warning naming the key and the value
//   (the stored text stays until the player changes the setting).
// - `audioOffsetMs` (-500 ... +500, default 0): how much later than the device says the player
//   hears the sound (wireless headphones, a receiver). Positive values make every song position
//   the game plays by that much later, so hero and music meet where the player hears them.
// - "musicVolume" and "effectsVolume" (0 ... 100 %, default 100) scale the song and the bell.
// - "fullscreen" ("1"/"0", default off) is the window's state at start and after a change.
// - "laneSnap" ("1"/"0", default on): a key's lane step snaps to the next lane position (else it
//   moves by one position's spacing from where the hero is); read by the input controller.
// - "language" ("" = the system's, else a column of the localisation table) is used from the
//   next scene on.
// - `ApplyAudioPreferences` gives the audio system the offset; the sound engine reads the volumes
//   when it starts a song or a bell. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace Engine {
class Context;
class Preferences;
}  // namespace Engine

namespace Lumenrun {

struct PlayerPreferences {
    static constexpr const char* AudioOffsetKey = "audioOffsetMs";
    static constexpr int AudioOffsetMin = -500;
    static constexpr int AudioOffsetMax = 500;
    static constexpr const char* MusicVolumeKey = "musicVolume";
    static constexpr const char* EffectsVolumeKey = "effectsVolume";
    static constexpr const char* FullscreenKey = "fullscreen";
    static constexpr const char* LanguageKey = "language";
    static constexpr const char* LaneSnapKey = "laneSnap";

    // A whole number from `key` within min ... max; `fallback` (with a warning) for anything else.
    static int ReadInt(const Engine::Preferences& prefs, std::string_view key, int min, int max,
                       int fallback);
    static bool ReadBool(const Engine::Preferences& prefs, std::string_view key, bool fallback);

    static int AudioOffsetMs(const Engine::Preferences& prefs);
    static void SetAudioOffsetMs(Engine::Preferences& prefs, int milliseconds);
    // 0 ... 1.
    static float MusicVolume(const Engine::Preferences& prefs);
    static float EffectsVolume(const Engine::Preferences& prefs);
    static std::string Language(const Engine::Preferences& prefs);
};

// Puts the stored audio offset on the context's audio system (see AudioSystem::SetListenerOffset).
void ApplyAudioPreferences(Engine::Context& context);

}  // namespace Lumenrun
