/*
 * Checks which song catalogue GameSettings::GetContent loads: the fetched file in the data folder
 * or the built-in resource. A CatalogueSource supplies the address, the folder and the resource
 * reader, and Fixture fills these from a temporary folder and a map. GetContent keeps its first
 * successful result in the settings, so scenarios that need a new load use a fresh Fixture or
 * reset Content. The last tests use the running engine's source and the loading that registering
 * ContentCavers sets off.
 */
#include "core/CatalogueLoading.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/ContentCavers.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "support/Headless.hpp"
#include "support/TempFolder.hpp"

using namespace Lumenrun;

namespace {

const std::string kHeader = "h\n";
// The indexes 7, 3 and 9 are out of sequence, so renumbering to 1, 2, 3 is visible. Three rows
// here against one in the fetched text also tell the two catalogues apart by size.
const std::string kBuiltIn = kHeader + "Built;In,7,False,False,built_a,120,,ORBS,5,,m,1,2\n" +
                             "Built;In,3,False,False,built_b,120,,ADS,1,,m,1,2\n" +
                             "Built;In,9,False,False,built_c,120,,SCORE,1,,m,1,2";
const std::string kFetched = kHeader + "Fetched,1,False,False,fetched_a,120,,SCORE,0,,m,1,2";

struct Fixture {
    TestSupport::TempFolder folder;
    std::map<std::string, std::string> resources{{"Content", kBuiltIn}};
    GameSettings settings;

    Fixture() { settings.ContentCsvAsset = "Content"; }

    // The reader holds a pointer to this fixture and looks into the map when called, so the source
    // must not outlive the fixture. A path missing from the map reads as no resource.
    CatalogueSource Source(const std::string& url) {
        return {url, folder.Path(), [this](const std::string& path) -> std::optional<std::string> {
                    auto it = resources.find(path);
                    if (it == resources.end()) return std::nullopt;
                    return it->second;
                }};
    }
    void WriteFetched(const std::string& text) {
        Engine::FileSystem::WriteTextAtomic(folder / CatalogueSource::kFetchedFile, text);
    }
};

}  // namespace

TEST(GetContent, TakesTheFetchedFileOnlyWithAnAddressAndTheFile) {
    {
        Fixture f;
        f.WriteFetched(kFetched);
        Engine::LogCapture log(true);
        // The fetched file exists, but an empty address rules it out.
        EXPECT_EQ(f.settings.GetContent(false, f.Source("")).TrackPack[0].SongId, "built_a");  // no address
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "load track list from local file"));
    }
    {
        Fixture f;
        EXPECT_EQ(f.settings.GetContent(false, f.Source("http://x")).TrackPack[0].SongId,
                  "built_a");  // no file
    }
    {
        Fixture f;
        f.WriteFetched(kFetched + "\n");  // as servers and editors save it
        Engine::LogCapture log(true);
        EXPECT_EQ(f.settings.GetContent(false, f.Source("http://x")).TrackPack[0].SongId, "fetched_a");
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "load track list from server"));
        // The first result is kept: a changed file is not read again during the run.
        f.WriteFetched(kBuiltIn);
        // The file now holds the built-in rows, so reading it again would give "built_a".
        EXPECT_EQ(f.settings.GetContent(false, f.Source("http://x")).TrackPack[0].SongId, "fetched_a");
    }
}

TEST(GetContent, AFetchedCatalogueThatDoesNotParseFallsBackToTheBuiltInOne) {
    Fixture f;
    f.WriteFetched(kFetched + "\n \n");  // a line of a blank fails the load
    Engine::LogCapture log(true);
    // Three songs mean the built-in catalogue, since the fetched text has one row.
    EXPECT_EQ(f.settings.GetContent(false, f.Source("http://x")).TrackPack.size(), 3u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "fetched track list failed to load"));
    // The rejected file is left on disk.
    EXPECT_TRUE(Engine::FileSystem::FileExists(f.folder / CatalogueSource::kFetchedFile));
}

TEST(GetContent, ABuiltInCatalogueThatDoesNotParseStoresNothing) {
    Fixture f;
    f.resources["Content"] = kBuiltIn + "\n\n" + kFetched;  // an empty line inside
    EXPECT_THROW(f.settings.GetContent(false, f.Source("")), CatalogueError);
    // A failed load must leave Content null, because a stored pack would be returned by the next
    // call in place of a new attempt.
    EXPECT_EQ(f.settings.Content, nullptr);
    f.resources["Content"] = kBuiltIn;  // the next call tries again
    EXPECT_EQ(f.settings.GetContent(false, f.Source("")).TrackPack.size(), 3u);
    f.resources.clear();
    // The pack kept from the previous call has to go first, otherwise GetContent would return it
    // and the missing resource would go unnoticed.
    f.settings.Content = nullptr;
    EXPECT_THROW(f.settings.GetContent(false, f.Source("")), CatalogueError);
}

TEST(GetContent, RenumbersOnInitAndFreesEverySongInDebug) {
    Fixture f;
    ContentPack& plain = f.settings.GetContent(false, f.Source(""));
    EXPECT_EQ(plain.TrackPack[0].Index, 7);
    ContentPack& init = f.settings.GetContent(true, f.Source(""));
    // Renumbering changes the stored pack in place, so references handed out earlier see the new
    // indexes too.
    EXPECT_EQ(&init, &plain);
    EXPECT_EQ(init.TrackPack[0].Index, 1);
    EXPECT_EQ(init.TrackPack[1].Index, 2);
    EXPECT_EQ(init.TrackPack[2].Index, 3);

    Fixture d;
    d.settings.IsDebugContent = true;
    Engine::LogCapture log(true);
    ContentPack& debug = d.settings.GetContent(false, d.Source(""));
    for (const auto& t : debug.TrackPack) EXPECT_EQ(t.Price, Price(Price::Type::SCORE, 0));
    // The message gives the last song's index, still 9 because this call does not renumber, and
    // then the number of songs.
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "last track index and number 9 3"));
}

TEST(GetContent, TheBuiltInAssetLoads) {
    GameSettings settings;
    settings.ContentCsvAsset = "Content";
    Engine::Resources resources(Engine::Resources::DefaultRoot());
    // With no address and a folder that does not exist, the catalogue can come only from the
    // assets.
    CatalogueSource source{"", "/nonexistent", [&](const std::string& p) { return resources.LoadText(p); }};
    EXPECT_FALSE(settings.GetContent(true, source).TrackPack.empty());
}

TEST(GetContent, TheRunningGameReadsTheSessionAddressAndTheContextFolder) {
    TestSupport::HeadlessEngine engine;
    // Both conditions for the fetched file are set up: the file in the engine's data folder, and
    // the address in the session below.
    Engine::FileSystem::WriteTextAtomic(engine.DataFolder() / CatalogueSource::kFetchedFile, kFetched);
    Session::Instance().ContentUrl = "https://content.example.org/catalogue.csv";
    CatalogueSource source = CatalogueSource::For(*engine);
    EXPECT_EQ(source.contentUrl, "https://content.example.org/catalogue.csv");
    EXPECT_EQ(source.persistentDataPath, engine.DataFolder());
    GameSettings settings;
    settings.ContentCsvAsset = "Content";
    Engine::LogCapture log(true);
    EXPECT_EQ(settings.GetContent(false, source).TrackPack[0].SongId, "fetched_a");
    ASSERT_TRUE(source.readResource("Content"));  // the built-in catalogue among the assets
}

TEST(ContentCavers, InitializesFromTheRegisteredSettingsWhenRegistered) {
    TestSupport::HeadlessEngine engine;
    Fixture f;
    auto settings = std::make_shared<GameSettings>(f.settings);
    // The settings are registered before the covers, because adding the covers already runs their
    // initialization and needs the settings by then.
    Common::InstanceBox::Add(settings);
    auto covers = std::make_shared<ContentCavers>();
    covers->CoverSpritesList = {"c0", "c1"};
    // The source must be set before the covers are added; later it would miss the load.
    covers->Source = f.Source("");
    Common::InstanceBox::Add(covers);
    EXPECT_EQ(covers->CoverSpritesMap.size(), 3u);
    // The third song has position 2, and 2 modulo 2 covers is 0, so the first cover is used again.
    EXPECT_EQ(covers->CoverSpritesMap.at("built_c"), "c0");
    EXPECT_EQ(settings->Content->TrackPack[2].Index, 3);  // loaded as GetContent(true)
}
