// Reading a song's note map and generating its level.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/SettingsAssets.hpp"
#include "core/Tools.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/MapReader.hpp"
#include "platform/engine/Resources.hpp"
#include "support/Headless.hpp"

namespace {

// A 3-minute song of 2,000 notes: mostly tiles, an orb every few notes, a short hoop run now
// and then.
std::string ThreeMinuteMap() {
    std::string text = "duration,type,isSlash,isShake,timeAppear,nodeID,stringIndex,noteOrder,numberNoteID\n";
    constexpr int kNotes = 2000;
    for (int i = 0; i < kNotes; ++i) {
        // Notes are 0.09 s apart: note 1000 appears at 90 s and the last, 1999, at 179.91 s.
        const float time = 180.0f * static_cast<float>(i) / kNotes;
        int kind = 0;
        if (i % 7 == 3) kind = 1;
        // Tested after the orb rule, so a hoop wins where both match: note 234 has 234 % 7 = 3 and
        // 234 % 97 = 40 and becomes kind 2.
        if (i % 97 >= 40 && i % 97 < 43) kind = 2;
        char line[128];
        // The fields follow the header's column order, with the kind going into stringIndex. The
        // longest line is under 50 characters, well within the buffer.
        std::snprintf(line, sizeof line, "0,Single,False,False,%.4f,%d,%d,%d,%d\n", static_cast<double>(time),
                      60 + i % 12, kind, i, i);
        text += line;
    }
    return text;
}

std::shared_ptr<Lumenrun::GameSettings> BuiltInSettings() {
    const Engine::Resources resources(Engine::Resources::DefaultRoot());
    return Lumenrun::SettingsAssets::LoadGameSettings(
        [&](const std::string& path) { return resources.LoadText(path); });
}

void BM_ReadMapAndGenerateLevel(benchmark::State& state) {
    const std::string map = ThreeMinuteMap();
    const auto settings = BuiltInSettings();
    const float speed = settings->PlatformStep * 120.0f / 60.0f;
    const TestSupport::HeadlessEngine engine;  // the generator draws from its context's
    // Seeded once, outside the loop: iterations carry on one random sequence instead of each
    // repeating the same draws.
    Common::Tools::SeedRandom(1);
    for (auto _ : state) {
        const Kelmora::Data::NoteList notes = GameTools::MapReader::ReadMap(map);
        // A new generator each time, so no blocks carry over from the previous iteration; its
        // construction is part of the measured time.
        GameTools::LevelGenerator generator(settings);
        generator.ReadLevelBlocks(notes, speed);
        generator.GenerateDifficult({}, false, 3);
        benchmark::DoNotOptimize(generator.levelBlocks().data());
    }
    // Must equal kNotes in ThreeMinuteMap, which is local to that function.
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_ReadMapAndGenerateLevel)->Unit(benchmark::kMicrosecond);

void BM_ReadMap(benchmark::State& state) {
    const std::string map = ThreeMinuteMap();
    // The parsing share of BM_ReadMapAndGenerateLevel; the difference between the two is roughly
    // the cost of generating.
    for (auto _ : state) benchmark::DoNotOptimize(GameTools::MapReader::ReadMap(map));
}
BENCHMARK(BM_ReadMap)->Unit(benchmark::kMicrosecond);

}  // namespace
