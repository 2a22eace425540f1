/*
 * Tests the tool's midi dump and the content commands notes, encrypt and decrypt against stored
 * fixtures. The fixtures come as plain and encrypted versions of the same song, so both must lead
 * to the same output. KeyArgs turns the fixture key into options and With appends them to a
 * command. The last test gives no key options and lets the environment and a settings file supply
 * the key.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>

#include "../content/ContentFixtures.hpp"
#include "../support/RunTool.hpp"
#include "platform/engine/FileSystem.hpp"

using TestSupport::RunTool;

namespace {

// Reads the key from the fixtures instead of repeating it, so the options match the key the
// encrypted fixtures were made with.
std::vector<std::string> KeyArgs() {
    const auto keys = ContentFixtures::Keys();
    return {"--pass-phrase", keys["contentPassPhrase"].get<std::string>(), "--salt",
            keys["contentSaltHex"].get<std::string>()};
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

TEST(ContentTool, MidiDumpPrintsHeaderAndTracks) {
    const auto plain = RunTool({"midi", "dump", ContentFixtures::Path("running_status.mid")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const auto dump = nlohmann::json::parse(plain.out);
    EXPECT_EQ(dump["format"], 1);
    EXPECT_EQ(dump["trackCount"], 2);
    EXPECT_EQ(dump["division"], 480);
    EXPECT_EQ(dump["timeFormat"], "TicksPerBeat");
    ASSERT_EQ(dump["tracks"].size(), 2u);
    const auto& notes = dump["tracks"][1];
    EXPECT_EQ(notes["notesPlayed"], 10);
    EXPECT_EQ(notes["programs"], nlohmann::json({0, 5, 6}));
    // json::array is spelled out because a single value in braces can be taken for the plain
    // number 0 instead of a list with one element.
    EXPECT_EQ(notes["drumPrograms"], nlohmann::json::array({0}));
    EXPECT_TRUE(notes["trackName"].is_null());
    EXPECT_TRUE(notes["lyricText"].is_null());
    EXPECT_TRUE(notes["markerText"].is_null());
    EXPECT_EQ(notes["eventCount"], 23);

    const auto encrypted = RunTool(
        With({"midi", "dump", ContentFixtures::Path("running_status.bin"), "--encrypted"}, KeyArgs()));
    ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
    // The whole dump must be equal, so decryption leaves no trace in the output.
    EXPECT_EQ(nlohmann::json::parse(encrypted.out), dump);
}

TEST(ContentTool, NotesOfEveryDifficultyFromPlainAndEncryptedFiles) {
    // The expected notes are grouped by difficulty, and the names in the loop serve both as the
    // option's value and as the key into this object.
    const auto expected = ContentFixtures::Expected("simple")["notes"];
    for (const char* difficulty : {"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"}) {
        const auto r = RunTool(With({"content", "notes", ContentFixtures::Path("simple.bin"), "--encrypted",
                                     "--difficulty", difficulty},
                                    KeyArgs()));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto notes = nlohmann::json::parse(r.out);
        // An ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(notes.size(), expected[difficulty].size()) << difficulty;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            for (const char* k :
                 {"nodeID", "stringIndex", "noteOrder", "type", "isSlash", "isShake", "numberNoteID"}) {
                EXPECT_EQ(notes[i][k], expected[difficulty][i][k]) << difficulty << " " << i << " " << k;
            }
            // Times are compared as float. The decimal texts in the two JSON documents may give
            // slightly different doubles that still stand for the same float.
            EXPECT_EQ(notes[i]["timeAppear"].get<float>(),
                      expected[difficulty][i]["timeAppear"].get<float>());
            EXPECT_EQ(notes[i]["duration"].get<float>(), expected[difficulty][i]["duration"].get<float>());
        }
    }
    // Easy by default; a plain file needs no key.
    const auto byDefault = RunTool({"content", "notes", ContentFixtures::Path("simple.mid")});
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    EXPECT_EQ(nlohmann::json::parse(byDefault.out).size(), expected["Easy"].size());
}

TEST(ContentTool, EncryptDecryptRoundTripAndFailures) {
    TestSupport::TempFolder folder;
    const auto cipher = (folder / "simple.bin").string();
    const auto plain = (folder / "simple.mid").string();
    const auto enc =
        RunTool(With({"content", "encrypt", ContentFixtures::Path("simple.mid"), cipher}, KeyArgs()));
    ASSERT_EQ(enc.exitCode, 0) << enc.err;
    // The result must match the stored file byte for byte, so encryption has to be deterministic:
    // the same text, pass phrase and salt give the same bytes.
    EXPECT_EQ(Engine::FileSystem::ReadBytes(cipher), ContentFixtures::Read("simple.bin"));
    const auto dec = RunTool(With({"content", "decrypt", cipher, plain}, KeyArgs()));
    ASSERT_EQ(dec.exitCode, 0) << dec.err;
    EXPECT_EQ(Engine::FileSystem::ReadBytes(plain), ContentFixtures::Read("simple.mid"));

    // A wrong salt: failure, one line (after the warning about a pass phrase given as an argument),
    // and no output file.
    const auto wrong = (folder / "wrong.mid").string();
    const auto bad = RunTool({"content", "decrypt", cipher, wrong, "--pass-phrase", "TestOnly-ContentKey-22",
                              "--salt", "0000000000000000"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.rfind("glowdash-tool: warning: ", 0), 0u) << bad.err;
    // Two line breaks: one ends the warning, the other the failure message.
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 2) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(wrong));
    // The pass phrase itself must not be repeated in the warning or in the error.
    EXPECT_EQ(bad.err.find("TestOnly"), std::string::npos);

    // A plain file that does not parse.
    const auto broken = RunTool({"midi", "dump", ContentFixtures::Path("keys.json")});
    // The key file is there and readable, so the failure comes from its content and not from
    // opening it.
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err, "Midi Failed to Load!: Not a valid midi file!\n");
    const auto truncated = (folder / "truncated.mid").string();
    auto bytes = ContentFixtures::Read("simple.mid");
    // Cutting the file to 100 bytes keeps its start intact, so it is recognised as MIDI and fails
    // later, when the data runs out. That is why the message differs from the one above.
    bytes.resize(100);
    Engine::FileSystem::WriteAtomic(truncated, bytes);
    const auto cut = RunTool({"content", "notes", truncated});
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_EQ(cut.err, "Midi Failed to Load!: Index was outside the bounds of the array.\n");

    // Half a key, an unknown difficulty, a bad salt.
    EXPECT_NE(RunTool({"content", "notes", ContentFixtures::Path("simple.bin"), "--encrypted",
                       "--pass-phrase", "x"})
                  .exitCode,
              0);
    // The name must be one of the five used above. SuperHard exists but Hard does not, and it is
    // refused instead of falling back to Easy.
    EXPECT_EQ(
        RunTool({"content", "notes", ContentFixtures::Path("simple.mid"), "--difficulty", "Hard"}).exitCode,
        1);
    // The salt 12 is valid hex but only one byte long.
    EXPECT_EQ(RunTool({"content", "decrypt", cipher, wrong, "--pass-phrase", "x", "--salt", "12"}).exitCode,
              1);
}

// The tool sees the environment of this process, so the test steers it with setenv. The two
// variables for pass phrase and salt are cleared first, since a value left on the developer's
// machine could otherwise supply the key. The settings variable is removed at the end so that
// later tests do not inherit it.
TEST(ContentTool, WithoutKeyOptionsTheDeploymentSettingsDecide) {
    TestSupport::TempFolder folder;
    const auto keys = ContentFixtures::Keys();
    const auto settings = folder / "deployment.json";
    // The settings use their own member names, so the fixture key is copied over under
    // content_pass_phrase and content_salt_hex.
    Engine::FileSystem::WriteTextAtomic(settings,
                                        nlohmann::json{{"content_pass_phrase", keys["contentPassPhrase"]},
                                                       {"content_salt_hex", keys["contentSaltHex"]}}
                                            .dump());
    ::unsetenv("GLOWDASH_CONTENT_PASS_PHRASE");
    ::unsetenv("GLOWDASH_CONTENT_SALT_HEX");
    ::setenv("GLOWDASH_DEPLOYMENT_SETTINGS", settings.c_str(), 1);
    const auto configured = RunTool({"content", "notes", ContentFixtures::Path("simple.bin"), "--encrypted"});
    EXPECT_EQ(configured.exitCode, 0) << configured.err;
    EXPECT_EQ(nlohmann::json::parse(configured.out).size(),
              ContentFixtures::Expected("simple")["notes"]["Easy"].size());

    ::setenv("GLOWDASH_DEPLOYMENT_SETTINGS", (folder / "absent.json").c_str(), 1);
    // The settings path now names a file that does not exist, which leaves no source for the key.
    // The command must say so instead of trying to decrypt.
    const auto missing = RunTool({"content", "notes", ContentFixtures::Path("simple.bin"), "--encrypted"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("content key is not configured"), std::string::npos) << missing.err;
    ::unsetenv("GLOWDASH_DEPLOYMENT_SETTINGS");
}
