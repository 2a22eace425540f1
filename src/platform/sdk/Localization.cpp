/*
 * Turns a CSV table into texts looked up by key and language, and fills numbered placeholders in
 * them. `LoadFromCsv` reads language names from the header row and stores each later row as a list
 * parallel to `languages_`, so one column index serves both. `SetLanguage` picks the column that
 * `Get` reads, and `Format` passes the result of `Get` to `FormatText`. The system locale
 * functions leave the table alone and only work out a language name.
 */
#include "platform/sdk/Localization.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"

namespace Engine::Sdk {

namespace {

// Rows of CSV text: fields split at commas outside quotes, quoted fields unescaped.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
    // A scan by character with one state, `quoted`: inside quotes, commas and line breaks are
    // plain text and a doubled quote stands for one, so `"a ""b"", c"` gives the single field `a
    // "b", c`.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // Tells a blank line, which is dropped, from a row holding only `""` or a comma, which is
    // kept.
    bool rowHasContent = false;
    auto endField = [&] {
        row.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is cleared before the next field is
        // built.
        field.clear();
    };
    auto endRow = [&] {
        endField();
        if (rowHasContent) rows.push_back(std::move(row));
        row.clear();
        rowHasContent = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowHasContent = true;
        } else if (c == ',') {
            endField();
            rowHasContent = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
        } else {
            field += c;
            rowHasContent = true;
        }
    }
    // Ends a last row that has no line break; after a final line break there is no content and
    // nothing is added.
    endRow();
    return rows;
}

std::string Trimmed(std::string_view s) {
    size_t begin = 0;
    size_t end = s.size();
    if (s.substr(0, 3) == "\xEF\xBB\xBF") begin = 3;  // a byte-order mark
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    return std::string(s.substr(begin, end - begin));
}

}  // namespace

// Clears the old table first, so a failed load leaves no languages and no texts. The header needs
// a key column, whose name is ignored, and at least one language.
bool Localization::LoadFromCsv(std::string_view csv) {
    languages_.clear();
    texts_.clear();
    language_.clear();
    column_ = 0;
    const auto rows = ParseCsv(csv);
    if (rows.empty() || rows.front().size() < 2) return false;
    for (size_t i = 1; i < rows.front().size(); ++i) languages_.push_back(Trimmed(rows.front()[i]));
    for (size_t r = 1; r < rows.size(); ++r) {
        const auto& fields = rows[r];
        std::string key = Trimmed(fields.front());
        if (key.empty()) continue;
        std::vector<std::string> texts(languages_.size());
        // Cells are shifted by one because the key comes first. Short rows leave empty texts,
        // which `Get` treats as untranslated, and surplus cells are ignored. Texts keep their
        // outer spaces, unlike keys and language names.
        for (size_t i = 0; i < texts.size() && i + 1 < fields.size(); ++i) texts[i] = fields[i + 1];
        // A repeated key takes the later row.
        texts_[std::move(key)] = std::move(texts);
    }
    language_ = languages_.front();
    return true;
}

bool Localization::Load(const Resources& assets) {
    const auto text = assets.LoadText(kTableName);
    if (!text) {
        Log::Warning("Localization table is missing: Localization");
        return false;
    }
    if (!LoadFromCsv(*text)) {
        Log::Warning("Localization table has no languages: Localization");
        return false;
    }
    return true;
}

std::optional<size_t> Localization::Column(std::string_view language) const {
    const auto it = std::find(languages_.begin(), languages_.end(), language);
    if (it == languages_.end()) return std::nullopt;
    return static_cast<size_t>(it - languages_.begin());
}

// An unknown name leaves the current language in place. Names must match the trimmed header
// exactly, including case.
bool Localization::SetLanguage(std::string_view language) {
    const auto column = Column(language);
    if (!column) {
        Log::Warning("Localization has no language: " + std::string(language));
        return false;
    }
    column_ = *column;
    language_ = languages_[column_];
    return true;
}

bool Localization::HasKey(std::string_view key) const {
    return texts_.find(std::string(key)) != texts_.end();
}

// An empty text in the current language falls back to the English column. An unknown key also
// gives an empty string, so use `HasKey` to tell the two apart.
std::string Localization::Get(std::string_view key) const {
    const auto it = texts_.find(std::string(key));
    if (it == texts_.end()) return {};
    const auto& texts = it->second;
    if (column_ < texts.size() && !texts[column_].empty()) return texts[column_];
    if (const auto english = Column(kEnglish); english && *english < texts.size()) return texts[*english];
    return {};
}

std::string Localization::Format(std::string_view key, const std::vector<std::string>& args) const {
    return FormatText(Get(key), args);
}

// With the arguments "3" and "5", "{0} of {1}" becomes "3 of 5", while "{{0}}" becomes "{0}".
// Inserted arguments are not scanned again, so braces in them stay as they are.
std::string Localization::FormatText(std::string_view text, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        // "{N}" with N a run of digits naming an argument; anything else stays as written.
        size_t j = i + 1;
        size_t index = 0;
        bool overflow = false;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            // Once set, the flag stays set, so a long run of digits that wraps `index` around
            // cannot pass as a valid argument number.
            if (index > 100000) overflow = true;
            index = index * 10 + static_cast<size_t>(text[j] - '0');
            ++j;
        }
        if (j == i + 1 || j >= text.size() || text[j] != '}' || overflow || index >= args.size()) {
            // Only the brace is copied; the scan goes on right after it, so "{7}" with two
            // arguments comes out unchanged.
            out += c;
            continue;
        }
        out += args[index];
        i = j;
    }
    return out;
}

// Compares just the part before the first separator, in lower case: "ru_RU.UTF-8" gives "ru". Any
// other language, and "C" too, maps to English.
std::string Localization::LanguageOfLocale(std::string_view locale) {
    std::string lang;
    for (const char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        lang += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lang == "ru" ? std::string(kRussian) : std::string(kEnglish);
}

std::string Localization::SystemLocale() {
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // Copied before `SDL_free`, which releases the strings together with the array.
        std::string first = locales[0].language ? locales[0].language : "";
        SDL_free(locales);
        if (!first.empty()) return first;
    }
#endif
    // The order is the POSIX precedence for messages; variables that are set but empty are passed
    // over.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

std::string Localization::SystemLanguage() {
    const std::string locale = SystemLocale();
    return locale.empty() ? std::string(kEnglish) : LanguageOfLocale(locale);
}

}  // namespace Engine::Sdk
