// Save file and catalogue speed: a save of 500 catalogue records and 50 own tracks, loaded and
// saved through DataSaver (file included; the save is flushed to disk) and encoded/decoded in
// memory; a 1,000-row catalogue parsed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ContentPack.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSaveFormat.hpp"
#include "save/DataSaver.hpp"

namespace {

using namespace Lumenrun;

std::shared_ptr<DataSave> BigSave() {
    auto save = std::make_shared<DataSave>();
    save->LastPlayedSongId = "song_250";
    save->Orbs = 123456;
    save->PurchasedSkins = {0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 500; ++i) {
        auto& t = save->GetContentTrackSave("song_" + std::to_string(i));
        t.Score = int64_t{1000} * i;
        t.StarsCount = i % 4;
        t.IsOpened = i % 3 == 0;
    }
    for (int i = 0; i < 50; ++i) {
        std::string id =
            save->AddUserTrackSave("/storage/emulated/0/Music/track" + std::to_string(i) + ".mp3", 90 + i);
        save->GetUserTrackSave(id).Score = int64_t{50} * i;
    }
    return save;
}

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "glowdash-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path = tmpl;
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

void BM_SaveEncode(benchmark::State& state) {
    auto save = BigSave();
    for (auto _ : state) benchmark::DoNotOptimize(DataSaveFormat::Encode(*save));
}
BENCHMARK(BM_SaveEncode)->Unit(benchmark::kMicrosecond);

void BM_SaveDecode(benchmark::State& state) {
    auto bytes = DataSaveFormat::Encode(*BigSave());
    state.counters["bytes"] = static_cast<double>(bytes.size());
    for (auto _ : state) benchmark::DoNotOptimize(DataSaveFormat::Decode(bytes));
}
BENCHMARK(BM_SaveDecode)->Unit(benchmark::kMicrosecond);

void BM_DataSaverLoad(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);  // each load logs the file's path
    Folder folder;
    DataSaver(folder.path).Save("/game_data_v3", BigSave());
    for (auto _ : state) {
        DataSaver saver(folder.path);  // nothing remembered: read and decode the file
        benchmark::DoNotOptimize(saver.Load<DataSave>("/game_data_v3"));
    }
}
BENCHMARK(BM_DataSaverLoad)->Unit(benchmark::kMicrosecond);

void BM_DataSaverSave(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Folder folder;
    DataSaver saver(folder.path);
    auto save = BigSave();
    for (auto _ : state) saver.Save("/game_data_v3", save);  // encode, write, fsync, rename
}
BENCHMARK(BM_DataSaverSave)->Unit(benchmark::kMicrosecond);

void BM_CatalogueParse1000(benchmark::State& state) {
    std::string csv = ContentPack::kCsvHeader;
    for (int i = 0; i < 1000; ++i) {
        csv += "\n\"Artist " + std::to_string(i) + ";Title, with comma\"," + std::to_string(i + 1) +
               ",False,False,song_" + std::to_string(i) + ",120,https://cdn.example.org/audio/song_" +
               std::to_string(i) + ".mp3," + (i % 3 == 0 ? "ORBS" : "SCORE") + ",200,,map_" +
               std::to_string(i) + ",320,50";
    }
    state.counters["bytes"] = static_cast<double>(csv.size());
    for (auto _ : state) benchmark::DoNotOptimize(ContentPack::LoadFromCSV(csv));
}
BENCHMARK(BM_CatalogueParse1000)->Unit(benchmark::kMicrosecond);

}  // namespace
