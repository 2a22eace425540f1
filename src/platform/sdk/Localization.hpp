// The localisation table: texts by key in each of the table's languages.
//
// Contract:
// - The table is CSV text: the first row names the columns ("key", then one language name per
//   column, e.g. "English", "Russian"); every later row is a key and its texts. Fields may be
//   quoted ("..." with "" for a quote, line breaks allowed inside quotes); blank lines and rows
//   with an empty key are skipped; a later row with the same key replaces the earlier one. A
//   row with fewer fields than the header has empty texts for the missing languages.
// - `SetLanguage(name)` chooses the column by its header name; an unknown name is logged as a
//   warning and the current language stays. Before any choice the language is the first
//   language column (English in the game's table).
// - `Get(key)`: the text in the current language; when that is empty or missing, the English
//   text; when that is empty too, an empty text. The raw key is never shown.
// - `Format(key, args)` replaces "{0}", "{1}", ... in `Get(key)` with the arguments; "{{" and
//   "}}" give single braces. A placeholder without its argument, an unclosed or malformed brace
//   is kept as written; formatting never throws.
// - `SystemLanguage()` is the language of the user's session: SDL's preferred locales, then
//   $LC_ALL, $LC_MESSAGES, $LANG; "Russian" for a Russian locale ("ru", "ru_RU.UTF-8", ...),
//   otherwise "English".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine {
class Resources;
}

namespace Engine::Sdk {

class Localization {
public:
    static constexpr std::string_view kTableName = "Localization";
    static constexpr std::string_view kEnglish = "English";
    static constexpr std::string_view kRussian = "Russian";

    Localization() = default;

    // Replaces the table with the parsed text; false (and the table left empty) when the text has
    // no header with at least one language.
    bool LoadFromCsv(std::string_view csv);
    // Loads the resource "Localization" from `assets`; false when it is missing or unreadable.
    bool Load(const Resources& assets);

    bool SetLanguage(std::string_view language);
    const std::string& Language() const { return language_; }
    const std::vector<std::string>& Languages() const { return languages_; }
    bool HasKey(std::string_view key) const;

    std::string Get(std::string_view key) const;
    std::string Format(std::string_view key, const std::vector<std::string>& args) const;
    template <typename... Args>
    std::string Format(std::string_view key, const Args&... args) const {
        return Format(key, std::vector<std::string>{ToText(args)...});
    }

    // `text` with its placeholders replaced, as `Format` does.
    static std::string FormatText(std::string_view text, const std::vector<std::string>& args);
    static std::string SystemLanguage();
    // The user's first preferred locale as the system gives it ("ru_RU.UTF-8", "de"); empty when
    // none is set.
    static std::string SystemLocale();
    // The table's language for a locale name such as "ru_RU.UTF-8" or "en-GB".
    static std::string LanguageOfLocale(std::string_view locale);

private:
    static std::string ToText(const std::string& s) { return s; }
    static std::string ToText(std::string_view s) { return std::string(s); }
    static std::string ToText(const char* s) { return s ? s : ""; }
    template <typename T>
    static std::string ToText(const T& value) {
        return std::to_string(value);
    }

    std::optional<size_t> Column(std::string_view language) const;

    std::vector<std::string> languages_;
    std::unordered_map<std::string, std::vector<std::string>> texts_;
    std::string language_;
    size_t column_ = 0;
};

}  // namespace Engine::Sdk
