// Save file and catalogue speed: a save of 500 catalogue records and 50 own tracks, loaded and
// saved through DataSaver (file included; the save is flushed to disk) and encoded/decoded in
// memory; a 1,000-row catalogue parsed. Scaling: decoding saves of 500 to 50,000 records (the
// counter s_per_record should stay flat), and `glowdash-tool save dump|write` on 50,000 records
// as whole process runs. The end of a run: what `SaveInBackground` and `RunEnder::SaveToDisk` cost
// the main thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ContentPack.hpp"
#include "core/GameSettings.hpp"
#include "core/Session.hpp"
#include "gameplay/RunEnder.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/serialization/NrbfReader.hpp"
#include "save/DataSaveFormat.hpp"
#include "save/DataSaveJson.hpp"
#include "save/DataSaver.hpp"
#include "support/BenchAudio.hpp"

namespace {

using namespace Lumenrun;

std::shared_ptr<DataSave> BigSave(int records = 500) {
    auto save = std::make_shared<DataSave>();
    save->LastPlayedSongId = "song_250";
    save->Orbs = 123456;
    save->PurchasedSkins = {0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < records; ++i) {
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

// Decoding per record, 500 to 50,000 catalogue records (plus the 50 own tracks).
void BM_SaveDecodeRecords(benchmark::State& state) {
    const auto records = static_cast<int>(state.range(0));
    const auto bytes = DataSaveFormat::Encode(*BigSave(records));
    for (auto _ : state) benchmark::DoNotOptimize(DataSaveFormat::Decode(bytes));
    state.counters["s_per_record"] =
        benchmark::Counter(static_cast<double>(records + 50),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveDecodeRecords)->Arg(500)->Arg(5000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The stream read into its object graph alone (the first half of the decode), same sizes.
void BM_NrbfReadRecords(benchmark::State& state) {
    const auto records = static_cast<int>(state.range(0));
    const auto bytes = DataSaveFormat::Encode(*BigSave(records));
    for (auto _ : state) benchmark::DoNotOptimize(Engine::Nrbf::Read(bytes));
    state.counters["s_per_record"] =
        benchmark::Counter(static_cast<double>(records + 50),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NrbfReadRecords)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_SaveEncodeRecords(benchmark::State& state) {
    const auto records = static_cast<int>(state.range(0));
    const auto save = BigSave(records);
    for (auto _ : state) benchmark::DoNotOptimize(DataSaveFormat::Encode(*save));
    state.counters["s_per_record"] =
        benchmark::Counter(static_cast<double>(records + 50),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaveEncodeRecords)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// `glowdash-tool save dump FILE` and `save write IN OUT` on 50,000 records, each a whole process
// run (start-up, reading, converting, writing; output to a file).
void BM_ToolSave50000(benchmark::State& state) {
    const bool dump = state.range(0) == 0;
    Folder folder;
    const std::string save = (folder.path / "save").string();
    const std::string json = (folder.path / "save.json").string();
    Engine::FileSystem::WriteAtomic(save, DataSaveFormat::Encode(*BigSave(50000)));
    const std::string tool = std::string("'") + GLOWDASH_TOOL_PATH + "'";
    if (BenchSupport::SecondsOf(tool + " save dump '" + save + "' > '" + json + "'") < 0) {
        state.SkipWithError("glowdash-tool save dump failed");
        return;
    }
    const std::string command =
        dump ? tool + " save dump '" + save + "' > /dev/null"
             : tool + " save write '" + json + "' '" + (folder.path / "out").string() + "' > /dev/null";
    double total = 0;
    for (auto _ : state) {
        const double seconds = BenchSupport::SecondsOf(command);
        if (seconds < 0) {
            state.SkipWithError("glowdash-tool failed");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["ms"] = total / static_cast<double>(state.iterations()) * 1000.0;
    state.SetLabel(dump ? "dump" : "write");
}
BENCHMARK(BM_ToolSave50000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The end of a run: the main thread encodes the save and hands the bytes to the writer thread.
// Between iterations the writer finishes (not timed); its disk time is the counter writer_ms.
void BM_SaveInBackgroundMainThread(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Folder folder;
    DataSaver saver(folder.path);
    auto save = BigSave();
    double writer = 0;
    for (auto _ : state) {
        saver.SaveInBackground("/game_data_v3", save);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        saver.Flush();
        writer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    state.counters["writer_ms"] = writer / static_cast<double>(state.iterations()) * 1000.0;
}
BENCHMARK(BM_SaveInBackgroundMainThread)->Unit(benchmark::kMicrosecond);

// The end of a run as the game does it (`RunEnder::SaveToDisk` in an engine context): encode, hand
// over, and later the outcome's delivery on the main thread (the queue's run, timed too). The
// writer's disk time between iterations is not the main thread's (counter writer_ms).
void BM_RunEndSaveMainThread(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Folder folder;
    Engine::ContextOptions options;
    options.dataFolder = folder.path;
    Engine::Context context(options);
    DataSaver& saver = DataSaver::Install(folder.path);
    const GameSettings settings;
    auto save = BigSave();
    double writer = 0;
    for (auto _ : state) {
        RunEnder::SaveToDisk(settings, save);
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        saver.Flush();
        writer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
        context.MainThread().RunQueued();
    }
    if (Session::Instance().LastSaveError) state.SkipWithError("the save was not written");
    state.counters["writer_ms"] = writer / static_cast<double>(state.iterations()) * 1000.0;
}
BENCHMARK(BM_RunEndSaveMainThread)->Unit(benchmark::kMicrosecond);

}  // namespace
