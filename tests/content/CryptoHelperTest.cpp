/*
 * Checks content encryption in both directions against pairs of fixture files, then the loading of
 * the pass phrase and salt that it needs. The cipher tests give CryptoHelper a ContentKey, or a
 * DerivedKey built from one, and compare whole files byte for byte. The GlobalKey tests replace
 * the process environment with a lookup function and pass a settings path, so each source of the
 * key can be present or absent on its own. Real process variables are set only for the calls that
 * take no key or lookup, and are unset straight after.
 */
#include "content/CryptoHelper.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../support/TempFolder.hpp"
#include "ContentFixtures.hpp"
#include "platform/crypto/CryptoError.hpp"

using namespace Kelmora::Content;
using Engine::Crypto::CryptoError;

TEST(CryptoHelper, FixturesDecryptToTheirPlainFilesAndEncryptBack) {
    const ContentKey key = ContentFixtures::Key();
    const CryptoHelper::DerivedKey derived(key);
    for (const char* stem : ContentFixtures::kStems) {
        const auto cipher = ContentFixtures::Read(std::string(stem) + ".bin");
        const auto plain = ContentFixtures::Read(std::string(stem) + ".mid");
        ASSERT_FALSE(plain.empty());
        EXPECT_EQ(CryptoHelper::DeCryptContentFile(cipher, key), plain) << stem;
        // No stored vector and a fixed derivation: encryption is deterministic.
        EXPECT_EQ(CryptoHelper::EnCryptContentFile(plain, key), cipher) << stem;
        // A key derived once serves every file alike.
        EXPECT_EQ(CryptoHelper::DeCryptContentFile(cipher, derived), plain) << stem;
        EXPECT_EQ(CryptoHelper::EnCryptContentFile(plain, derived), cipher) << stem;
    }
}

TEST(CryptoHelper, WrongKeyOrBadLengthFailsWithoutPlaintext) {
    const ContentKey key = ContentFixtures::Key();
    const auto cipher = ContentFixtures::Read("simple.bin");

    ContentKey otherPhrase = key;
    // Flipping the lowest bit of one character, and below of one salt byte, keeps both lengths
    // valid, so only the derived key can cause the failure.
    otherPhrase.passPhrase.back() ^= 0x01;
    ContentKey otherSalt = key;
    otherSalt.salt[0] ^= 0x01;
    // One byte less leaves a length that is no multiple of the 16-byte block; the next vector
    // drops a whole block, so its length stays valid and only the padding can give it away.
    const std::vector<uint8_t> truncated(cipher.begin(), cipher.end() - 1);
    const std::vector<uint8_t> shortByBlock(cipher.begin(), cipher.end() - 16);

    // Assignment happens only after a call returns, so these three values must survive each throw
    // below.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_THROW(out = CryptoHelper::DeCryptContentFile(cipher, otherPhrase), CryptoError);
    EXPECT_THROW(out = CryptoHelper::DeCryptContentFile(cipher, otherSalt), CryptoError);
    EXPECT_THROW(out = CryptoHelper::DeCryptContentFile(truncated, key), CryptoError);
    EXPECT_THROW(out = CryptoHelper::DeCryptContentFile({}, key), CryptoError);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    // Dropping the last block leaves a block whose padding is (almost surely) not valid.
    EXPECT_THROW(out = CryptoHelper::DeCryptContentFile(shortByBlock, key), CryptoError);
}

TEST(GlobalKey, ReadsTheEnvironmentFirstThenTheSettingsFile) {
    const TestSupport::TempFolder folder;
    const auto& dir = folder.Path();
    const auto settings = dir / "BuildSetting.json";
    std::ofstream(settings) << R"({"is_banner_active": false, "content_pass_phrase": "from-file",
                                  "content_salt_hex": "0102030405060708"})";
    const auto other = dir / "deploy.json";
    std::ofstream(other)
        << R"({"content_pass_phrase": "from-named", "content_salt_hex": "A1B2C3D4E5F60718"})";

    // The lookup captures this map by reference, so entries added further down are seen without
    // building a new lookup.
    std::map<std::string, std::string> env;
    const GlobalKey::EnvironmentLookup lookup = [&](const char* name) -> std::optional<std::string> {
        const auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional(it->second);
    };

    // With nothing in the map, the path passed as the second argument is what gets read.
    ContentKey key = GlobalKey::LoadContentKey(lookup, settings);
    EXPECT_EQ(key.passPhrase, "from-file");
    EXPECT_EQ(key.salt, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // Both files exist now, and the one named by the variable wins over the path argument.
    env["GLOWDASH_DEPLOYMENT_SETTINGS"] = other.string();
    key = GlobalKey::LoadContentKey(lookup, settings);
    EXPECT_EQ(key.passPhrase, "from-named");
    // Two hex digits make one byte, in either case: "A1" becomes 0xA1, and 16 digits give the 8
    // salt bytes.
    EXPECT_EQ(key.salt, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18}));

    // The file variable is still set, so this also shows that a complete pair in the environment
    // goes before the named file.
    env["GLOWDASH_CONTENT_PASS_PHRASE"] = "from-env";
    env["GLOWDASH_CONTENT_SALT_HEX"] = "ede82a644915fe57";
    key = GlobalKey::LoadContentKey(lookup, settings);
    EXPECT_EQ(key.passPhrase, "from-env");

    // The process environment reaches GetMidiKey and DeCryptContentFile.
    const auto keys = ContentFixtures::Keys();
    ::setenv("GLOWDASH_CONTENT_PASS_PHRASE", keys["contentPassPhrase"].get<std::string>().c_str(), 1);
    ::setenv("GLOWDASH_CONTENT_SALT_HEX", keys["contentSaltHex"].get<std::string>().c_str(), 1);
    EXPECT_EQ(GlobalKey::GetMidiKey(), keys["contentPassPhrase"].get<std::string>());
    // This overload takes no key. A wrong phrase or salt would throw, as the cipher test shows, so
    // matching plain text means both variables arrived.
    EXPECT_EQ(CryptoHelper::DeCryptContentFile(ContentFixtures::Read("simple.bin")),
              ContentFixtures::Read("simple.mid"));
    ::unsetenv("GLOWDASH_CONTENT_PASS_PHRASE");
    ::unsetenv("GLOWDASH_CONTENT_SALT_HEX");
}

TEST(GlobalKey, MissingOrMalformedKeyIsAnErrorThatNamesNoValue) {
    // The process id in the name keeps test processes running side by side out of each other's
    // files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("glowdash-badkey-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Finds no variable at all, which leaves the file as the only source in every case of the
    // table.
    const GlobalKey::EnvironmentLookup none = [](const char*) { return std::optional<std::string>(); };

    struct Case {
        const char* name;
        const char* json;  // null: no file
    };
    const Case cases[] = {
        {"no file", nullptr},
        {"not json", "{content_pass_phrase"},
        {"not an object", "[\"secret-phrase\"]"},
        {"no salt", R"({"content_pass_phrase": "secret-phrase"})"},
        {"short salt", R"({"content_pass_phrase": "secret-phrase", "content_salt_hex": "01020304"})"},
        {"salt not hex",
         R"({"content_pass_phrase": "secret-phrase", "content_salt_hex": "01020304050607zz"})"},
        {"empty phrase", R"({"content_pass_phrase": "", "content_salt_hex": "0102030405060708"})"},
        {"phrase not text", R"({"content_pass_phrase": 5, "content_salt_hex": "0102030405060708"})"},
    };
    for (const auto& c : cases) {
        const auto file = dir / (std::string(c.name) + ".json");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load reads it.
        if (c.json) std::ofstream(file) << c.json;
        try {
            GlobalKey::LoadContentKey(none, file);
            // Reached only if the load returned. An exception of another type passes the handler
            // below and fails the test too.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const ContentKeyError& e) {
            EXPECT_EQ(std::string(e.what()).find("secret-phrase"), std::string::npos) << c.name;
            // Every salt in the table starts with these digits, so a message quoting any of them
            // is caught.
            EXPECT_EQ(std::string(e.what()).find("0102"), std::string::npos) << c.name;
        }
    }
    // Half a key in the environment falls through to the (missing) file.
    const GlobalKey::EnvironmentLookup half = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "GLOWDASH_CONTENT_PASS_PHRASE") return "secret-phrase";
        return std::nullopt;
    };
    EXPECT_THROW(GlobalKey::LoadContentKey(half, dir / "absent.json"), ContentKeyError);
}
