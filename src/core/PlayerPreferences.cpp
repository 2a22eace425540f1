/*
 * Reads settings from stored text, checks them and converts them to the units the game uses. The
 * typed getters for offset and volumes go through ReadInt, which replaces a bad value by the
 * default for the caller but leaves the store untouched.
 */
#include "core/PlayerPreferences.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Preferences.hpp"

namespace Lumenrun {

namespace {

// Whole numbers only; "12.0" (as a JSON number may come back) counts as 12.
bool ParseWhole(std::string_view text, int& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "12ms" fails, as does an empty text.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return false;
    // The bound keeps the cast below within int; 12.5 fails the floor test.
    if (value != std::floor(value) || std::abs(value) > 1e9) return false;
    out = static_cast<int>(value);
    return true;
}

void WarnBad(std::string_view key, std::string_view text, std::string_view fallback) {
    Engine::Log::Warning("Preference " + std::string(key) + " has the bad value \"" + std::string(text) +
                         "\"; " + std::string(fallback) + " is used");
}

}  // namespace

int PlayerPreferences::ReadInt(const Engine::Preferences& prefs, std::string_view key, int min, int max,
                               int fallback) {
    if (!prefs.HasKey(key)) return fallback;
    const std::string text = prefs.GetString(key);
    int value = 0;
    // Out of range means the fallback, not the nearest limit: a stored offset of 600 reads as 0.
    if (!ParseWhole(text, value) || value < min || value > max) {
        WarnBad(key, text, std::to_string(fallback));
        return fallback;
    }
    return value;
}

bool PlayerPreferences::ReadBool(const Engine::Preferences& prefs, std::string_view key, bool fallback) {
    if (!prefs.HasKey(key)) return fallback;
    const std::string text = prefs.GetString(key);
    // Exact match without trimming, so " 1" or "True" gives a warning and the fallback.
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
    WarnBad(key, text, fallback ? "1" : "0");
    return fallback;
}

int PlayerPreferences::AudioOffsetMs(const Engine::Preferences& prefs) {
    return ReadInt(prefs, AudioOffsetKey, AudioOffsetMin, AudioOffsetMax, 0);
}

void PlayerPreferences::SetAudioOffsetMs(Engine::Preferences& prefs, int milliseconds) {
    // Clamped before storing, so that 700 is kept as "500" and later reads back without a warning.
    prefs.SetString(AudioOffsetKey, std::to_string(std::clamp(milliseconds, AudioOffsetMin, AudioOffsetMax)));
}

float PlayerPreferences::MusicVolume(const Engine::Preferences& prefs) {
    return static_cast<float>(ReadInt(prefs, MusicVolumeKey, 0, 100, 100)) / 100.0f;
}

float PlayerPreferences::EffectsVolume(const Engine::Preferences& prefs) {
    return static_cast<float>(ReadInt(prefs, EffectsVolumeKey, 0, 100, 100)) / 100.0f;
}

std::string PlayerPreferences::Language(const Engine::Preferences& prefs) {
    return prefs.GetString(LanguageKey);
}

void ApplyAudioPreferences(Engine::Context& context) {
    // Milliseconds to seconds: 250 becomes 0.25. SetAudioOffsetMs does not call this, so a changed
    // offset needs another call.
    context.Audio().System().SetListenerOffset(PlayerPreferences::AudioOffsetMs(context.Prefs()) / 1000.0);
}

}  // namespace Lumenrun
