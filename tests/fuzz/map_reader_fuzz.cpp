// Note maps from anywhere: the reader either returns notes or a format error, and a level built
// from whatever it returns either succeeds or fails with an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/Complexity.hpp"
#include "core/GameSettings.hpp"
#include "core/Tools.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/MapReader.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace {

std::shared_ptr<const Lumenrun::GameSettings> Settings() {
    auto settings = std::make_shared<Lumenrun::GameSettings>();
    settings->JumpCurve = Engine::AnimationCurve({{0, 0, 0, 4}, {0.5f, 1, 0, 0}, {1, 0, -4, 0}});
    settings->Complexities = std::make_shared<Lumenrun::ComplexityConfig>();
    for (auto c : {Lumenrun::Complexity::EASY, Lumenrun::Complexity::NORMAL, Lumenrun::Complexity::HARD}) {
        Lumenrun::ComplexitySettings s;
        s.Complexity = c;
        s.FakePlatformChance = 0.2f;
        s.MovePlatformChance = 0.2f;
        s.BatchSize = 3;
        s.CrossPlatformBatchChance = 0.1f;
        s.MovePlatformBatchChance = 0.1f;
        s.FakePlatformBatchChance = 0.1f;
        settings->Complexities->Complexities.push_back(s);
    }
    settings->DefaultLevelDifficult = {Lumenrun::Complexity::EASY, Lumenrun::Complexity::HARD};
    return settings;
}

// The level generator draws from its context's generator: one context for the whole run, over
// a scratch data folder removed at exit.
class FuzzContext {
public:
    FuzzContext() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "glowdash-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
        folder_ = tmpl;
        Engine::ContextOptions options;
        options.dataFolder = folder_;
        context_ = std::make_unique<Engine::Context>(options);
    }
    ~FuzzContext() {
        context_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    FuzzContext(const FuzzContext&) = delete;
    FuzzContext& operator=(const FuzzContext&) = delete;

private:
    std::filesystem::path folder_;
    std::unique_ptr<Engine::Context> context_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto settings = Settings();
    static const bool quiet = (Engine::Log::SetConsoleEnabled(false), true);
    (void)quiet;
    static const FuzzContext context;
    Common::Tools::SeedRandom(size);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Kelmora::Data::NoteList notes;
    try {
        notes = GameTools::MapReader::ReadMap(text);
    } catch (const GameTools::MapFormatError&) {
        return 0;
    }
    try {
        GameTools::LevelGenerator generator(settings);
        generator.ReadLevelBlocks(notes, 16.0f);
        generator.GenerateDifficult({}, false, static_cast<int32_t>(size % 5));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
