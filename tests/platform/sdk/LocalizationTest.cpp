/*
 * Checks the localization table from CSV parsing to formatted text. Most tests start from a small
 * in-memory table whose rows each hold an awkward case, then switch language and compare lookups.
 * A lookup tries the current language, then English, then gives an empty string, and Format builds
 * on that result. The last test loads the game's own table from the resources and checks the keys
 * listed there in both languages.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/sdk/Localization.hpp"

using Engine::Sdk::Localization;

namespace {

// The rows cover doubled quotes and commas inside quotes, an empty cell in either language, a
// blank line, a row without a key, a line break inside quotes, a CRLF ending and a row that stops
// before its last column.
constexpr const char* kTable =
    "key,English,Russian\n"
    "hello,Hello,Привет\n"
    "\"quoted\",\"Say \"\"hi\"\", then, go\",\n"
    "score,\"{0} points on {1}\",\"{0} очков: {1}\"\n"
    "only_ru,,Только\n"
    "\n"
    ",orphan,\n"
    "multi,\"two\nlines\",две\r\n"
    "short,Short\n";

// Builds a fresh table for each caller, so a language set in one test cannot affect another.
Localization Table() {
    Localization table;
    EXPECT_TRUE(table.LoadFromCsv(kTable));
    return table;
}

}  // namespace

TEST(Localization, LooksUpTextsWithEnglishThenNothingAsFallback) {
    Localization table = Table();
    // The languages come from the header after the key column, and English is current before any
    // SetLanguage call.
    EXPECT_EQ(table.Languages(), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(table.Language(), "English");
    EXPECT_EQ(table.Get("hello"), "Hello");
    EXPECT_EQ(table.Get("quoted"), "Say \"hi\", then, go");
    EXPECT_EQ(table.Get("multi"), "two\nlines");
    EXPECT_EQ(table.Get("only_ru"), "");  // no English text: nothing, never the key
    EXPECT_EQ(table.Get("missing"), "");
    // The row holding only "orphan" has an empty key and must not be stored under it.
    EXPECT_FALSE(table.HasKey(""));

    ASSERT_TRUE(table.SetLanguage("Russian"));
    EXPECT_EQ(table.Get("hello"), "Привет");
    EXPECT_EQ(table.Get("only_ru"), "Только");
    EXPECT_EQ(table.Get("quoted"), "Say \"hi\", then, go");  // empty Russian falls back to English
    EXPECT_EQ(table.Get("short"), "Short");                  // a short row falls back too
    // The row ends in CRLF, and the carriage return must not end up in the text.
    EXPECT_EQ(table.Get("multi"), "две");

    Engine::LogCapture log;
    EXPECT_FALSE(table.SetLanguage("Klingon"));
    // A refused language leaves the earlier choice in place.
    EXPECT_EQ(table.Language(), "Russian");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Localization has no language: Klingon"));
}

TEST(Localization, FormatReplacesPlaceholdersAndNeverThrows) {
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* expected;
    };
    // Placeholders that cannot be filled stay in the text as written. For example, {1} with a
    // single argument has no value, and the twenty-digit index is too large for a 64-bit integer.
    // Doubled braces stand for one literal brace, so {{0}} gives {0} and is not replaced.
    const Case cases[] = {
        {"{0} points on {1}", {"120", "Song"}, "120 points on Song"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0} and {1}", {"only"}, "only and {1}"},  // too few arguments
        {"{{0}} {0}", {"x"}, "{0} x"},
        {"open { brace", {"x"}, "open { brace"},
        {"close } brace", {}, "close } brace"},
        {"{x} {} {0", {"a"}, "{x} {} {0"},
        {"{99999999999999999999}", {"a"}, "{99999999999999999999}"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localization::FormatText(c.text, c.args), c.expected) << c.text;
    }
    Localization table = Table();
    // Numbers and text are both accepted as arguments, and 1200 is written without digit grouping.
    EXPECT_EQ(table.Format("score", int64_t{1200}, "Neon Tide"), "1200 points on Neon Tide");
    EXPECT_EQ(table.Format("missing", 1), "");
}

TEST(Localization, LanguageOfLocaleAndTheSystemLanguage) {
    EXPECT_EQ(Localization::LanguageOfLocale("ru_RU.UTF-8"), "Russian");
    EXPECT_EQ(Localization::LanguageOfLocale("RU"), "Russian");
    EXPECT_EQ(Localization::LanguageOfLocale("ru-RU"), "Russian");
    EXPECT_EQ(Localization::LanguageOfLocale("en_GB.UTF-8"), "English");
    EXPECT_EQ(Localization::LanguageOfLocale("de"), "English");
    // The whole language part has to match: "rus" merely starts with "ru" and gets English, as
    // other unknown locales do.
    EXPECT_EQ(Localization::LanguageOfLocale("rus"), "English");
    EXPECT_EQ(Localization::LanguageOfLocale(""), "English");
    const std::string system = Localization::SystemLanguage();
    // The result depends on the machine running the test, so either supported language is
    // accepted.
    EXPECT_TRUE(system == "English" || system == "Russian") << system;
}

TEST(Localization, TheGameTableHasEveryKeyInBothLanguages) {
    Localization table;
    ASSERT_TRUE(table.Load(Engine::Resources::Default()));
    for (const char* key :
         {"key_sharing_text_android", "key_notification_1_Title", "key_notification_1_Message",
          "key_notification_2_Title", "key_notification_2_Message"}) {
        // Checked first because Get returns the same empty string for a missing key as for an
        // empty text.
        ASSERT_TRUE(table.HasKey(key)) << key;
        table.SetLanguage("English");
        EXPECT_FALSE(table.Get(key).empty()) << key;
        table.SetLanguage("Russian");
        EXPECT_FALSE(table.Get(key).empty()) << key;
    }
    table.SetLanguage("English");
    // Looks for the score as unbroken digits, leaving the wording around it free to change.
    EXPECT_NE(table.Format("key_sharing_text_android", int64_t{34660}, "First Light").find("34660"),
              std::string::npos);

    Engine::LogCapture log;
    Localization none;
    // A missing assets folder makes Load return false, and the table stays usable: lookups give an
    // empty string.
    EXPECT_FALSE(none.Load(Engine::Resources(std::filesystem::temp_directory_path() / "no-such-assets")));
    EXPECT_EQ(none.Get("key_sharing_text_android"), "");
}
