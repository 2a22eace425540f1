/*
 * Keeps a looping lane of blocks populated: PrepareLevel takes the generated blocks, sizes the
 * pool and shows the first views, and after that each frame advances the hop and refreshes the
 * views. CustomUpdate moves the passed-block index that UpdateBlockStates reads to detect the end,
 * so it has to run first in a frame. The refresh hands each block to RemoveBlock or AddBlock, and
 * removal is also what carries a passed block into the next pass by shifting its Position.z. Block
 * positions are therefore live state shared by hop reporting, view placement and the progress
 * marker. The view maps and the repeat counts are keyed by block address, so they are valid only
 * for the blocks currently in LevelBlocks.
 */
#include "gameplay/KelSpawner.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/TileScript.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun {

using GameTools::LevelGenerator;

namespace {

Engine::Vector3 Uniform(float s) {
    return {s, s, s};
}

}  // namespace

void KelSpawner::Awake() {
    pool = Common::InstanceBox::Get<Pool>();
    if (!pool) {
        Engine::Log::Warning("KelSpawner: no Pool is registered; the spawner uses its own");
        pool = std::make_shared<Pool>();
    }
    settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings) {
        Engine::Log::Warning("KelSpawner: no GameSettings is registered; using a fresh one");
        settings = std::make_shared<GameSettings>();
    }
    for (const auto* prefab :
         {PlatformPrefab.get(), FakePlatformPrefab.get(), OrbPrefab.get(), HoopPrefab.get()}) {
        if (prefab != nullptr) pool->Instantiate(GetContext(), *prefab, 0);  // sized by PrepareLevel
    }
    // These are copies: settings changed after Awake do not reach the spawner. Preparing a level
    // reads them, so Awake must have run before it.
    platformStep = settings->PlatformStep;
    visibilityDepthForward = settings->VisibilityDepthForward;
    visibilityDepthBack = settings->VisibilityDepthBack;
    HideTrackPoint();
}

void KelSpawner::OnDestroy() {
    // The views end with the scene; the shared pool must not keep them.
    pool->Clear();
}

void KelSpawner::Prepare(const TrackData& track, float trackLength, float laneSpeed) {
    Engine::Log::Info("Spawner Preparing");
    Engine::Log::Info("NotesData.Count: " + std::to_string(track.NotesData.size()));
    // Checked here as well as in PrepareLevel because the generator uses the speed first. The
    // negated comparison also rejects NaN.
    if (!(laneSpeed > 0.0f)) throw std::invalid_argument("KelSpawner needs a positive speed");
    LevelGenerator generator(settings);
    generator.ReadLevelBlocks(track.NotesData, laneSpeed);
    generator.GenerateDifficult(track.Complexity, IsSimpleLine, track.Index);
    PrepareLevel(track, trackLength, laneSpeed, generator.levelBlocks());
}

void KelSpawner::PrepareLevel(const TrackData& track, float trackLength, float laneSpeed,
                              std::vector<LevelBlockPtr> blocks) {
    if (!(laneSpeed > 0.0f)) throw std::invalid_argument("KelSpawner needs a positive speed");
    if (blocks.empty()) throw std::invalid_argument("KelSpawner needs a level of at least one block");
    // Must run before LevelBlocks is replaced: it finds the views by walking the old blocks, and
    // their addresses are the map keys.
    ReturnAllViews();
    trackData = track;
    trackLen = trackLength;
    speed = laneSpeed;
    // The time in which the hero covers a quarter of the forward view: with 40 units ahead at
    // speed 10, views grow for 1 s.
    AppearAnimationDuration = visibilityDepthForward * 0.25f / speed;
    LevelBlocks = std::move(blocks);
    // A new block may be allocated at an old block's address and would otherwise inherit its
    // count.
    repeatsOf.clear();
    lastPassedBlockIndex = 0;
    // No tile has index -1, so the first CustomUpdate reports a new hop.
    lastTileIndex = -1;
    lastJumpZBegin = -1.0f;
    // Needs the new blocks, speed, song length and BPM set above, and has to precede the first
    // views taken from the pool.
    ReservePoolViews();
    HideShowMoveBlocks(0.0f, 0);
}

// Sorts the positions and slides a window over them with two indices that only move forward.
// Example: positions 1 and 9, window 3, level length 10 become 1, 9, 11, 19; the window starting
// at 9 also holds 11, so the answer is 2, where a single pass would give 1.
std::size_t KelSpawner::ViewsAtOnce(std::vector<float> z, float window, float levelLength) {
    const std::size_t n = z.size();
    if (n == 0) return 0;
    const bool loops = levelLength > 0.0f;
    // A window as long as the level can hold every block at once.
    if (loops && window >= levelLength) return n;
    if (loops) {
        for (float& v : z) {
            // Brings every position into 0 .. levelLength, since fmod keeps the sign: with length
            // 10, -2 stays -2 and then becomes 8.
            v = std::fmod(v, levelLength);
            if (v < 0.0f) v += levelLength;
        }
    }
    std::sort(z.begin(), z.end());
    // Around the loop: each block once more, one level length later.
    if (loops)
        for (std::size_t i = 0; i < n; ++i) z.push_back(z[i] + levelLength);
    std::size_t most = 0;
    std::size_t end = 0;
    for (std::size_t first = 0; first < n; ++first) {
        // With a negative window the inner loop never advances; this keeps end from falling behind
        // first, where the unsigned subtraction below would wrap.
        end = std::max(end, first);
        while (end < z.size() && z[end] - z[first] <= window) ++end;
        // A block and its copy one pass later share one view, so the count never exceeds n.
        most = std::max(most, std::min(end - first, n));
    }
    return most;
}

void KelSpawner::ReservePoolViews() {
    // A view is made when its block comes within VisibilityDepthForward ahead and given back at the
    // first refresh that finds it more than VisibilityDepthBack behind; between two refreshes the
    // hero runs FrameSkipRate frames on.
    const Engine::Time& time = GetContext().GetTime();
    // Takes the slower of the target frame time and the last real one, so a low frame rate widens
    // the reserve. At 60 frames per second, speed 10 and FrameSkipRate 10, the hero runs about
    // 1.67 units between refreshes.
    const double frameSeconds = std::max(1.0 / std::max(time.TargetFrameRate(), 1), time.UnscaledDeltaTime());
    const double refreshStep = speed * std::max(FrameSkipRate, 1) * frameSeconds;
    const auto window = static_cast<float>(visibilityDepthBack + visibilityDepthForward + refreshStep);
    const float length = LevelLength();
    const auto positions = [this](std::initializer_list<BlockType> types) {
        std::vector<float> z;
        for (const LevelBlockPtr& block : LevelBlocks)
            if (std::find(types.begin(), types.end(), block->Type) != types.end())
                z.push_back(block->Position.z);
        return z;
    };
    const auto reserve = [&](const std::shared_ptr<const Engine::Template>& prefab,
                             std::initializer_list<BlockType> types) {
        if (prefab) pool->Reserve(*prefab, ViewsAtOnce(positions(types), window, length));
    };
    // A FAKE block shows a real tile and a decoy, so it counts towards both templates.
    reserve(PlatformPrefab, {BlockType::PLATFORM, BlockType::MOVE, BlockType::FAKE});
    reserve(FakePlatformPrefab, {BlockType::FAKE});
    reserve(OrbPrefab, {BlockType::ORB});
    reserve(HoopPrefab, {BlockType::HOOP});
}

// Passes one block per call, so after a long frame the index catches up over the following calls.
// Past the last block the index wraps to 0; this relies on RemoveBlock having moved the first
// block a level length ahead, otherwise its old position would count as passed at once.
bool KelSpawner::CustomUpdate(float currentZ, float& jumpZBegin, float& jumpZEnd,
                              LevelBlockPtr& lastPassedLevelBlock, bool& isHoopsMode) {
    const auto n = static_cast<int32_t>(LevelBlocks.size());
    if (n == 0) return false;
    const auto at = [this](int32_t i) -> const LevelBlock& {
        return *LevelBlocks[static_cast<std::size_t>(i)];
    };

    if (currentZ > at((lastPassedBlockIndex + 1) % n).Position.z) ++lastPassedBlockIndex;
    lastPassedBlockIndex %= n;

    bool newHop = false;
    const int32_t prev = LevelGenerator::PrevTileBlockIndex(LevelBlocks, lastPassedBlockIndex);
    if (prev == lastTileIndex) {
        // Uses the remembered start, because the tile may since have dropped out behind the hero
        // and been moved a level length ahead, which would put the start of the hop in front of
        // its end.
        jumpZBegin = lastJumpZBegin;
    } else {
        lastTileIndex = prev;
        lastJumpZBegin = at(prev).Position.z;
        jumpZBegin = lastJumpZBegin;
        newHop = true;
    }
    jumpZEnd = at(LevelGenerator::NextTileBlockIndex(LevelBlocks, lastPassedBlockIndex)).Position.z;
    lastPassedLevelBlock = LevelBlocks[static_cast<std::size_t>(lastPassedBlockIndex)];
    isHoopsMode = lastPassedLevelBlock->Type == BlockType::HOOP ||
                  at((lastPassedBlockIndex + 1) % n).Type == BlockType::HOOP;
    return newHop;
}

bool KelSpawner::UpdateBlockStates(float currentZ, int32_t loops) {
    if (LevelBlocks.empty()) return false;
    const int32_t next = LevelGenerator::NextTileBlockIndex(LevelBlocks, lastPassedBlockIndex);
    // Tested on every frame, before the refresh, so the end does not wait for a refresh frame.
    if (IsFinalPass(loops) && next == static_cast<int32_t>(LevelBlocks.size()) - 1) return true;
    // A rate below 1 becomes 1, which keeps the modulo from dividing by zero.
    const int64_t rate = FrameSkipRate < 1 ? 1 : FrameSkipRate;
    if (GetContext().GetTime().FrameCount() % rate == 0) HideShowMoveBlocks(currentZ, loops);
    return false;
}

void KelSpawner::HideShowMoveBlocks(float currentZ, int32_t loops) {
    const bool finalPass = IsFinalPass(loops);
    const float back = currentZ - visibilityDepthBack;
    const float forward = currentZ + visibilityDepthForward;
    const std::size_t n = LevelBlocks.size();
    for (std::size_t i = 0; i < n; ++i) {
        const LevelBlockPtr& block = LevelBlocks[i];
        const float z = block->Position.z;
        if (z < back || z > forward) {
            RemoveBlock(block, currentZ, loops);
            continue;
        }
        if (loops == 0) {
            AddProgressValue(static_cast<int32_t>(i));
        } else {
            // The marker belongs to the first pass only.
            HideTrackPoint();
        }
        if (finalPass && i == n - 1) break;
        AddBlock(block, currentZ);
    }
}

// Starts from the view lookup, so a block is shifted at most once for each view it loses. With
// AdditionalLoopCount 2 a block is shifted after its first and second pass and stays put after the
// third; a negative count shifts it without limit and keeps no tally.
void KelSpawner::RemoveBlock(const LevelBlockPtr& levelBlock, float currentZ, int32_t /*loops*/) {
    auto it = LevelBlocksTransformsMap.find(levelBlock.get());
    if (it == LevelBlocksTransformsMap.end()) return;
    Engine::Transform* view = it->second;
    LevelBlocksTransformsMap.erase(it);
    if (const Engine::Template* prefab = TemplateOf(levelBlock->Type))
        pool->Return(*prefab, view->gameObject());
    if (levelBlock->Type == BlockType::FAKE) RemoveFakeBlock(levelBlock);
    // A view can also be dropped because its block lies beyond the forward edge; that block has
    // not been passed and keeps its position.
    if (levelBlock->Position.z >= currentZ) return;
    // Whether a block comes back depends on the pass it stands on, not on the music's: blocks still
    // in the back window when the song wraps into its final pass come back too.
    const int32_t additional = Session::Instance().AdditionalLoopCount;
    if (additional >= 0) {
        int32_t& repeats = repeatsOf[levelBlock.get()];
        if (repeats >= additional) return;
        ++repeats;
    }
    levelBlock->Position.z += LevelLength();
}

void KelSpawner::RemoveFakeBlock(const LevelBlockPtr& levelBlock) {
    auto it = FakeBlocksTransformsMap.find(levelBlock.get());
    if (it == FakeBlocksTransformsMap.end()) return;
    Engine::Transform* decoy = it->second;
    FakeBlocksTransformsMap.erase(it);
    if (FakePlatformPrefab) pool->Return(*FakePlatformPrefab, decoy->gameObject());
}

// Does nothing for a block already behind the hero or already shown. If no view can be had, the
// block stays out of the map and the next refresh tries again.
void KelSpawner::AddBlock(const LevelBlockPtr& levelBlock, float currentZ) {
    LevelBlock& block = *levelBlock;
    if (block.Position.z < currentZ || LevelBlocksTransformsMap.contains(&block)) return;
    Engine::Transform* view = TakeView(TemplateOf(block.Type));
    if (view == nullptr) return;
    LevelBlocksTransformsMap[&block] = view;
    Engine::TweenManager& tweens = GetContext().Tweens();

    switch (block.Type) {
        case BlockType::PLATFORM:
        case BlockType::ORB:
        case BlockType::HOOP:
            ShowSimpleBlock(*view, block);
            break;
        case BlockType::MOVE: {
            view->SetPosition({block.StartPosition.x, block.StartPosition.y, block.Position.z});
            view->SetLocalScale(Uniform(block.Scale * 0.5f));
            tweens.Scale(*view, block.Scale, AppearSeconds());
            Engine::TweenHandle slide =
                tweens.Move(*view, block.Position, visibilityDepthForward * 0.8f / speed);
            if (auto* tile = view->gameObject().GetComponent<TileScript>()) tile->moveTweener = slide;
            break;
        }
        case BlockType::FAKE: {
            ShowSimpleBlock(*view, block);
            Engine::Transform* decoy = TakeView(FakePlatformPrefab.get());
            if (decoy == nullptr) break;
            FakeBlocksTransformsMap[&block] = decoy;
            // Position.z moves on with each pass, so the decoy's z is brought level with the real
            // tile every time it is shown.
            block.StartPosition.z = block.Position.z;
            decoy->SetPosition(block.StartPosition);
            decoy->SetLocalScale(Uniform(0.0f));
            tweens.Scale(*decoy, block.Scale, AppearSeconds());
            break;
        }
    }
}

void KelSpawner::ShowSimpleBlock(Engine::Transform& view, const LevelBlock& levelBlock) {
    view.SetPosition(levelBlock.Position);
    view.SetLocalScale(Uniform(levelBlock.Scale * 0.5f));
    GetContext().Tweens().Scale(view, levelBlock.Scale, AppearSeconds());
}

void KelSpawner::AddProgressValue(int32_t blockIndex) {
    if (!IsShowTrackPoints || TrackPoint == nullptr) return;
    const auto n = static_cast<int32_t>(LevelBlocks.size());
    // Integer division rounds down: with 10 blocks the labels fall on indices 2, 4, 6 and 9.
    const int32_t quarter = n / 4;
    const char* label = nullptr;
    if (blockIndex == quarter) {
        label = "25%";
    } else if (blockIndex == 2 * quarter) {
        label = "50%";
    } else if (blockIndex == 3 * quarter) {
        label = "75%";
    } else if (blockIndex == n - 1) {
        label = "100%";
    } else {
        return;
    }
    Engine::Transform& marker = TrackPoint->transform();
    TrackPoint->gameObject().SetActive(true);
    Engine::Vector3 p = marker.Position();
    p.z = LevelBlocks[static_cast<std::size_t>(blockIndex)]->Position.z;
    marker.SetPosition(p);
    TrackPoint->Text = label;
}

// Leaves lastTileIndex alone, so returning to the tile of the current hop does not make
// CustomUpdate report a new one.
void KelSpawner::LastPassedTile(LevelBlockPtr& lastPassedLevelBlock) {
    if (LevelBlocks.empty()) return;
    lastPassedBlockIndex = LevelGenerator::PrevTileBlockIndex(LevelBlocks, lastPassedBlockIndex);
    lastPassedLevelBlock = LevelBlocks[static_cast<std::size_t>(lastPassedBlockIndex)];
}

// Call it after the level is prepared, which sets the speed and resets the index to 0. At speed
// 10, time 2.5 gives z 25; with blocks at 0, 20 and 30 the index becomes 1. If no block is that
// early, it is 0.
void KelSpawner::SetLastPassedBlockIndex(float trackTime) {
    // Blocks stand at z = note time x speed; the passed block is the last one at or before the time.
    const float z = trackTime * speed;
    int32_t index = 0;
    for (std::size_t i = 0; i < LevelBlocks.size(); ++i) {
        if (LevelBlocks[i]->Position.z <= z) index = static_cast<int32_t>(i);
    }
    lastPassedBlockIndex = index;
}

float KelSpawner::LevelLength() const {
    // Platform step times beats per second gives lane units per second: a 120 s song with step 5
    // at 120 BPM is 1200 units long.
    return trackLen * platformStep * static_cast<float>(trackData.BPM) / 60.0f;
}

const Engine::Template* KelSpawner::TemplateOf(BlockType type) const {
    switch (type) {
        case BlockType::PLATFORM:
        case BlockType::MOVE:
        case BlockType::FAKE:
            return PlatformPrefab.get();
        case BlockType::ORB:
            return OrbPrefab.get();
        case BlockType::HOOP:
            return HoopPrefab.get();
    }
    return nullptr;
}

// Null when there is no template; callers then leave the block without a view.
Engine::Transform* KelSpawner::TakeView(const Engine::Template* prefab) {
    return prefab == nullptr ? nullptr : pool->Create<Engine::Transform>(*prefab);
}

float KelSpawner::AppearSeconds() const {
    // A pitch that is not set yet plays at normal speed.
    const float pitch = Session::Instance().CurrentPitch;
    // A faster song shortens the growth: 1 s at pitch 1.25 becomes 0.8 s.
    return AppearAnimationDuration / (pitch > 0.0f ? pitch : 1.0f);
}

bool KelSpawner::IsFinalPass(int32_t loops) const {
    const int32_t last = Session::Instance().AdditionalLoopCount;
    // With a count of 0 the first pass is already the final one; a negative count has no final
    // pass.
    return last >= 0 && loops >= last;
}

// Unlike RemoveBlock, this leaves block positions and repeat counts unchanged.
void KelSpawner::ReturnAllViews() {
    for (const LevelBlockPtr& block : LevelBlocks) {
        auto it = LevelBlocksTransformsMap.find(block.get());
        if (it == LevelBlocksTransformsMap.end()) continue;
        if (const Engine::Template* prefab = TemplateOf(block->Type))
            pool->Return(*prefab, it->second->gameObject());
        LevelBlocksTransformsMap.erase(it);
        RemoveFakeBlock(block);
    }
}

void KelSpawner::HideTrackPoint() {
    if (TrackPoint != nullptr) TrackPoint->gameObject().SetActive(false);
}

}  // namespace Lumenrun
