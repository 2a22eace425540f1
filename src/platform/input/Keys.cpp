/*
 * Finds the `Key` for a name written in a script or a setting. The name is lowered once, then
 * tried as a single letter or digit, as a function key, and last against a table of words.
 */
#include "platform/input/Keys.hpp"

#include <array>
#include <cctype>
#include <string>

namespace Engine {

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Named {
    std::string_view name;  // lower case
    Key key;
};

// Entries must be lower case, since the lookup compares them with the lowered name. Two names may
// share a key, as "esc" and "escape" do.
constexpr std::array kNamed{
    Named{"space", Key::Space},
    Named{"return", Key::Return},
    Named{"enter", Key::Return},
    Named{"escape", Key::Escape},
    Named{"esc", Key::Escape},
    Named{"backspace", Key::Backspace},
    Named{"tab", Key::Tab},
    Named{"delete", Key::Delete},
    Named{"left", Key::Left},
    Named{"right", Key::Right},
    Named{"up", Key::Up},
    Named{"down", Key::Down},
    Named{"home", Key::Home},
    Named{"end", Key::End},
    Named{"pageup", Key::PageUp},
    Named{"pagedown", Key::PageDown},
    Named{"leftshift", Key::LeftShift},
    Named{"rightshift", Key::RightShift},
    Named{"leftctrl", Key::LeftCtrl},
    Named{"rightctrl", Key::RightCtrl},
    Named{"leftalt", Key::LeftAlt},
    Named{"rightalt", Key::RightAlt},
    Named{"backquote", Key::Backquote},
};

}  // namespace

Key KeyFromName(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower.size() == 1) {
        const char c = lower[0];
        // Relies on A .. Z being consecutive in `Key`: "c" gives A + 2, which is C. The digits
        // need the same of Num0 .. Num9.
        if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int32_t>(Key::A) + (c - 'a'));
        if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int32_t>(Key::Num0) + (c - '0'));
    }
    // "f12" gives n = 1, then 12, so F1 + 11; "f13" is Unknown. Returning early loses nothing, as
    // no table name starts with f.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return Key::Unknown;
            n = n * 10 + (lower[i] - '0');
        }
        if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int32_t>(Key::F1) + (n - 1));
        return Key::Unknown;
    }
    for (const Named& named : kNamed)
        if (named.name == lower) return named.key;
    return Key::Unknown;
}

}  // namespace Engine
