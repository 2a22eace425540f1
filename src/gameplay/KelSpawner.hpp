// The block track: the level's blocks, the block the hero passed last, the current hop, and views
// (pooled scene objects) only for the blocks near the hero. Driven by the hero's distance along the
// lane (`currentZ`), which the game controller computes every frame; the controller calls
// `Prepare` once, then each frame `CustomUpdate` and `UpdateBlockStates` with the same `currentZ`.
//
// - Views exist for blocks from `VisibilityDepthBack` behind to `VisibilityDepthForward` ahead of
//   the hero (both edges included), refreshed on frames whose number is a multiple of
//   `FrameSkipRate`; a block already behind the hero never gets one. They come from `Pool` and go
//   back to it; preparing a level fills the pool with as many copies of each template as the
//   level can show at once (see `ViewsAtOnce`), so a run does not widen it.
// - The level repeats: a block whose view drops out behind the hero moves one level length ahead
//   (song length x lane units per second), until the loop count reaches
//   `Session.AdditionalLoopCount` (-1: without end). On that final pass the last block gets no
//   view and the level is over when the last block becomes the next tile.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/GameSettings.hpp"
#include "core/LevelBlock.hpp"
#include "core/TrackData.hpp"
#include "gameplay/Pool.hpp"
#include "gameplay/TrackPointScript.hpp"
#include "platform/engine/GameObject.hpp"
#include "platform/engine/Template.hpp"

namespace Lumenrun {

class KelSpawner : public Engine::Component {
public:
    using ViewMap = std::unordered_map<const LevelBlock*, Engine::Transform*>;

    // Views of tiles (PLATFORM, MOVE and the real tile of a FAKE block), of decoys, orbs and hoops.
    std::shared_ptr<const Engine::Template> PlatformPrefab;
    std::shared_ptr<const Engine::Template> FakePlatformPrefab;
    std::shared_ptr<const Engine::Template> OrbPrefab;
    std::shared_ptr<const Engine::Template> HoopPrefab;
    bool IsShowTrackPoints = true;
    // The progress marker.
    TrackPointScript* TrackPoint = nullptr;
    // Views are refreshed on frames whose number is a multiple of this (every frame when below 1).
    int32_t FrameSkipRate = 10;
    // Seconds a view takes to grow to full size; recomputed by Prepare.
    float AppearAnimationDuration = 0.5f;
    // A straight line of tiles.
    bool IsSimpleLine = false;

    std::vector<LevelBlockPtr> LevelBlocks;
    // Blocks that have a view, by identity.
    ViewMap LevelBlocksTransformsMap;
    // FAKE blocks whose decoy has a view.
    ViewMap FakeBlocksTransformsMap;

    // Builds the level from the song's notes and shows the first views. `speed` is in lane units
    // per second and must be positive.
    void Prepare(const TrackData& track, float trackLength, float laneSpeed);
    // The same with a level built beforehand.
    void PrepareLevel(const TrackData& track, float trackLength, float laneSpeed,
                      std::vector<LevelBlockPtr> blocks);

    // Passes at most one block, then reports the hop from the last tile passed to the next tile,
    // the block passed last and whether a hoop is at or after it. True when a new hop began.
    bool CustomUpdate(float currentZ, float& jumpZBegin, float& jumpZEnd, LevelBlockPtr& lastPassedLevelBlock,
                      bool& isHoopsMode);
    // Refreshes the views on every FrameSkipRate-th frame; true when the level is over.
    bool UpdateBlockStates(float currentZ, int32_t loops);
    // Walks every block: views out of the window go back, blocks inside get one.
    void HideShowMoveBlocks(float currentZ, int32_t loops);

    // Moves the passed block back to the nearest tile at or before it and returns that tile.
    void LastPassedTile(LevelBlockPtr& lastPassedLevelBlock);
    void RemoveFakeBlock(const LevelBlockPtr& levelBlock);
    // Returns the block's view (and decoy) to the pool; a block behind the hero then moves one level
    // length ahead unless it already stands on the final pass (it has come back
    // `Session.AdditionalLoopCount` times). A block without a view is left untouched.
    void RemoveBlock(const LevelBlockPtr& levelBlock, float currentZ, int32_t loops);
    // Places the progress marker at a quarter block: "25%", "50%", "75%", "100%" (the last block).
    void AddProgressValue(int32_t blockIndex);
    // Developer start in the middle: the passed block becomes the last one at or before the song
    // time `trackTime`.
    void SetLastPassedBlockIndex(float trackTime);

    // The most blocks among `z` (positions along one pass of `levelLength`, the level repeating
    // after it) that lie inside any stretch of `window` lane units, both ends included.
    static std::size_t ViewsAtOnce(std::vector<float> z, float window, float levelLength);

    int32_t LastPassedBlockIndex() const { return lastPassedBlockIndex; }
    // Lane units from one pass of the level to the next.
    float LevelLength() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void AddBlock(const LevelBlockPtr& levelBlock, float currentZ);
    void ShowSimpleBlock(Engine::Transform& view, const LevelBlock& levelBlock);
    const Engine::Template* TemplateOf(BlockType type) const;
    Engine::Transform* TakeView(const Engine::Template* prefab);
    float AppearSeconds() const;
    bool IsFinalPass(int32_t loops) const;
    void ReturnAllViews();
    void ReservePoolViews();
    void HideTrackPoint();

    std::shared_ptr<Pool> pool;
    std::shared_ptr<const GameSettings> settings;
    float platformStep = 0.0f;
    TrackData trackData;
    float trackLen = 0.0f;
    float visibilityDepthForward = 0.0f;
    float visibilityDepthBack = 0.0f;
    float speed = 0.0f;
    int32_t lastPassedBlockIndex = 0;
    int32_t lastTileIndex = -1;
    float lastJumpZBegin = -1.0f;
    // How often each block has come back one level length further on.
    std::unordered_map<const LevelBlock*, int32_t> repeatsOf;
};

}  // namespace Lumenrun
