/*
 * Parses a catalogue CSV into a content pack, optionally renumbers its songs, and prints them as a
 * JSON array in pack order. The ordered JSON type keeps the keys in the order they are assigned,
 * so the output is stable to compare. Catalogue errors become the tool's one-line failure.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/CatalogueLoading.hpp"
#include "core/ContentPack.hpp"
#include "tool/Commands.hpp"
#include "tool/ContentInput.hpp"

namespace Glowdash::Tool {
namespace {

using Json = nlohmann::ordered_json;

Json CatalogueJson(const Lumenrun::ContentPack& content) {
    Json out = Json::array();
    for (const Lumenrun::TrackData& t : content.TrackPack) {
        // A track without a price is printed with a default-constructed one, so the Price object
        // is present for each song.
        Lumenrun::Price price = t.Price.value_or(Lumenrun::Price());
        Json song = Json::object();
        song["Name"] = t.Name;
        song["Index"] = t.Index;
        song["MostPlayed"] = t.MostPlayed;
        song["IsTutorial"] = t.IsTutorial;
        song["SongId"] = t.SongId;
        song["BPM"] = t.BPM;
        song["DirectUrl"] = t.DirectUrl;
        song["Price"] = Json{{"PriceType", std::string(Lumenrun::Price::TypeName(price.PriceType))},
                             {"Value", price.Value}};
        song["MainThemAssetName"] = t.MainThemAssetName;
        song["MapCSVAssetName"] = t.MapCSVAssetName;
        song["StartH"] = t.StartH;
        song["EndH"] = t.EndH;
        out.push_back(std::move(song));
    }
    return out;
}

}  // namespace

void RegisterCatalogueCommands(CLI::App& app) {
    auto* catalogue = app.add_subcommand("catalogue", "the song catalogue");
    // Makes a bare `catalogue` a parse error instead of a silent success.
    catalogue->require_subcommand(1);

    struct ReadOptions {
        std::string file;
        bool init = false;
    };
    auto options = std::make_shared<ReadOptions>();
    auto* read = catalogue->add_subcommand("read", "print a catalogue CSV as JSON");
    read->add_option("FILE", options->file, "catalogue CSV")->required();
    read->add_flag("--init", options->init, "number the songs from 1 as the game's first load does");
    read->callback([options] {
        const auto bytes = ReadInputFile(options->file, Engine::FileSystem::Limits::Catalogue);
        try {
            auto content = Lumenrun::ContentPack::LoadFromCSV(std::string(bytes.begin(), bytes.end()));
            // Changes the pack in place, so it has to run before CatalogueJson copies the fields
            // out.
            if (options->init) Lumenrun::RenumberForInit(content);
            // The replace handler puts U+FFFD where text is not valid UTF-8; the default one would
            // throw a JSON error that the CatalogueError handler does not catch.
            std::cout << CatalogueJson(content).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        } catch (const Lumenrun::CatalogueError& e) {
            Fail(e.what());
        }
    });
}

}  // namespace Glowdash::Tool
