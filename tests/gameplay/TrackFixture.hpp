// A headless play scene for the block track: a registered GameSettings and Pool, a spawner built
// with the real view templates, and a level written as a string of block kinds.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/TrackViews.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/Pool.hpp"
#include "support/Headless.hpp"

namespace TrackTest {

// 'P' platform, 'M' moving tile (starts 2 to the right), 'F' fake (decoy 2 to the left), 'o' orb,
// 'H' hoop; block i at z = i x spacing.
inline std::vector<Lumenrun::LevelBlockPtr> Blocks(const std::string& kinds, float spacing) {
    using Lumenrun::BlockType;
    std::vector<Lumenrun::LevelBlockPtr> out;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto b = std::make_shared<Lumenrun::LevelBlock>();
        const float z = static_cast<float>(i) * spacing;
        b->Position = {0, 0, z};
        b->StartPosition = b->Position;
        switch (kinds[i]) {
            case 'M':
                b->Type = BlockType::MOVE;
                b->StartPosition.x = 2;
                break;
            case 'F':
                b->Type = BlockType::FAKE;
                b->StartPosition.x = -2;
                break;
            case 'o':
                b->Type = BlockType::ORB;
                break;
            case 'H':
                b->Type = BlockType::HOOP;
                break;
            default:
                b->Type = BlockType::PLATFORM;
        }
        out.push_back(b);
    }
    return out;
}

class TrackScene : public ::testing::Test {
protected:
    // Tempo 60 with the default PlatformStep 8: 8 lane units per second of song.
    static constexpr float kSpeed = 8.0f;

    void SetUp() override {
        settings = std::make_shared<Lumenrun::GameSettings>();  // view window 20 back, 20 ahead
        pool = std::make_shared<Lumenrun::Pool>();
        Common::InstanceBox::Add(settings);
        Common::InstanceBox::Add(pool);
        Lumenrun::Session::Instance().CurrentPitch = 1.0f;
        track.BPM = 60;
    }
    void TearDown() override { engine.Shutdown(); }

    Lumenrun::KelSpawner& MakeSpawner(int32_t frameSkipRate = 1) {
        trackPoint = &Lumenrun::TrackViews::CreateTrackPoint(*engine);
        Engine::Template tmpl("Spawner", [&](Engine::GameObject& root) {
            auto& s = root.AddComponent<Lumenrun::KelSpawner>();
            Lumenrun::TrackViews::Assign(s, trackPoint);
            s.FrameSkipRate = frameSkipRate;
            spawner = &s;
        });
        engine->Instantiate(tmpl);
        return *spawner;
    }

    // A level of `kinds` whose one pass is `levelLength` lane units long.
    Lumenrun::KelSpawner& Prepare(const std::string& kinds, float spacing, float levelLength,
                                  int32_t frameSkipRate = 1) {
        MakeSpawner(frameSkipRate);
        blocks = Blocks(kinds, spacing);
        for (const auto& b : blocks) startZ.push_back(b->Position.z);
        spawner->PrepareLevel(track, levelLength / kSpeed, kSpeed, blocks);
        return *spawner;
    }

    bool HasView(std::size_t i) const { return spawner->LevelBlocksTransformsMap.contains(blocks[i].get()); }
    std::size_t Views() const { return spawner->LevelBlocksTransformsMap.size(); }

    // One frame of the game controller's calls at `z`, the loop count following the level length.
    struct Hop {
        bool newHop = false;
        float begin = 0, end = 0;
        Lumenrun::LevelBlockPtr passed;
        bool hoops = false;
        bool ended = false;
    };
    Hop Frame(float z, float levelLength) {
        Hop h;
        const auto loops = static_cast<int32_t>(std::floor(z / levelLength));
        h.newHop = spawner->CustomUpdate(z, h.begin, h.end, h.passed, h.hoops);
        h.ended = spawner->UpdateBlockStates(z, loops);
        engine.Step();
        return h;
    }

    TestSupport::HeadlessEngine engine{1.0 / 60.0};
    std::shared_ptr<Lumenrun::GameSettings> settings;
    std::shared_ptr<Lumenrun::Pool> pool;
    Lumenrun::TrackData track;
    Lumenrun::KelSpawner* spawner = nullptr;
    Lumenrun::TrackPointScript* trackPoint = nullptr;
    std::vector<Lumenrun::LevelBlockPtr> blocks;
    std::vector<float> startZ;
};

}  // namespace TrackTest
