#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/Complexity.hpp"
#include "core/GameSettings.hpp"
#include "core/LevelBlock.hpp"
#include "core/NoteData.hpp"

namespace GameTools {

// Builds a level from a song's notes: one block per note at z = time x speed, then the tiles'
// widths, lateral steps and special kinds under the song's complexity plan. Made for one level:
// ReadLevelBlocks, then GenerateDifficult, after which only the returned list is used.
// Errors (no notes, a collectible without tiles around it, missing tuning) are
// std::runtime_error; no level is built then.
class LevelGenerator {
public:
    // Takes the GameSettings registered in InstanceBox; throws when none is.
    LevelGenerator();
    explicit LevelGenerator(std::shared_ptr<const Lumenrun::GameSettings> settings);

    // Sorts the notes by time (stable), moves the first one to time 0 (on the note record
    // itself), makes a block per note and lifts orbs and hoops onto the hop curve.
    Lumenrun::LevelBlocks& ReadLevelBlocks(const Kelmora::Data::NoteList& notesData, float speed);
    // Widths, lateral positions and special tiles. `complexities` is accepted and not used:
    // the plan comes from `trackIndex`.
    void GenerateDifficult(const std::vector<Lumenrun::Complexity>& complexities, bool isSimple,
                           int32_t trackIndex);

    const Lumenrun::LevelBlocks& levelBlocks() const { return levelBlocks_; }

    // The nearest tile at or before `lastPassedBlockIndex`; 0 for index 0.
    static int32_t PrevTileBlockIndex(const Lumenrun::LevelBlocks& levelBlocks, int32_t lastPassedBlockIndex);
    // The nearest tile after `lastPassedBlockIndex`; from the last block the search starts again
    // at the first block, without wrapping a second time.
    static int32_t NextTileBlockIndex(const Lumenrun::LevelBlocks& levelBlocks, int32_t lastPassedBlockIndex);
    // The nearest block of `searchType` from curIndex - 1 down to 1; 0 when there is none.
    static int32_t PrevBlockIndex(const Lumenrun::LevelBlocks& levelBlocks, int32_t curIndex,
                                  Lumenrun::BlockType searchType);

    // The plan element for the block's share of the level, spread evenly by block index.
    static Lumenrun::Complexity GetComplexityBy(int32_t index, int32_t blocksCount,
                                                const std::vector<Lumenrun::Complexity>& complexities);
    // The plan for a catalogue position: GameSettings.LevelDifficultByIndex's entry for it when
    // that is there and not empty; else [EASY] at 0, [EASY, EASY, EASY, NORMAL, EASY] at 1 and 2,
    // and DefaultLevelDifficult from 3 on.
    std::vector<Lumenrun::Complexity> ComplexityPlan(int32_t trackIndex) const;
    // One step to either side or none, never staying on an edge.
    static int32_t NearStep(int32_t prevStep, int32_t maxStep);

    // One note per beat from 0 to below trackTime (a gap of two beats with probability 0.1,
    // four with 0.03 otherwise), without the last one. Notes stop when the time no longer
    // advances, and at kMaxUserTrackNotes; a tempo or length that is not positive gives none.
    static Kelmora::Data::NoteList GenerateNotesForUserTrack(int32_t bpm, float trackTime);
    // The same hops on a beat grid: the start tile at 0, then landings on the beats
    // firstBeat + k * 60 / tempo (computed from the beat's number, so nothing drifts) from the first
    // one at least half a beat in; each gap 1, 2 or 4 beats with the same chances (the start counts
    // as the beat before the first landing), the last note removed; bounded like
    // GenerateNotesForUserTrack.
    static Kelmora::Data::NoteList GenerateNotesOnBeatGrid(double tempo, double firstBeat, float trackTime);
    static constexpr std::size_t kMaxUserTrackNotes = 200000;

private:
    // Where the tiles are, kept current as blocks become tiles (tiles never stop being tiles),
    // so that every tile search costs O(1), or O(log k) once k blocks have been turned into
    // tiles, however long the runs of collectibles are. Same results and errors as the static
    // searches.
    class TileIndex {
    public:
        void Build(const Lumenrun::LevelBlocks& blocks);
        void MarkTile(int32_t index);
        int32_t Prev(const Lumenrun::LevelBlocks& blocks, int32_t index) const;
        int32_t Next(const Lumenrun::LevelBlocks& blocks, int32_t index) const;

    private:
        // Nearest tile at or before / at or after each index when built; -1 for none.
        std::vector<int32_t> prev_;
        std::vector<int32_t> next_;
        // Blocks turned into tiles since.
        std::set<int32_t> added_;
    };

    float GetX(int32_t step) const;
    void AddOrbsAndHoops();
    const Lumenrun::ComplexitySettings& SettingsFor(Lumenrun::Complexity complexity) const;
    bool AddBatchPart(int32_t index, const Lumenrun::ComplexitySettings& s);
    int32_t GenerateTileStep(int32_t index, int32_t wantStep);
    bool IsNearBlocks(int32_t prevIndex, int32_t nextIndex) const;
    void Place(int32_t index, int32_t step);
    // The wanted step of a simple or sliding tile: any step, or within s.MaxStepChange of the
    // tile before.
    int32_t DrawStep(const Lumenrun::ComplexitySettings& s) const;
    int32_t SetSimpleBlock(int32_t index, const Lumenrun::ComplexitySettings& s);
    void SetMovableBlock(int32_t index, const Lumenrun::ComplexitySettings& s);
    void SetFakeBlock(int32_t index, const Lumenrun::ComplexitySettings& s);
    void SetCrossBlocks(int32_t index);
    void MakeCentredPlatform(int32_t index);
    void PlaceCollectibles();

    std::shared_ptr<const Lumenrun::GameSettings> settings_;
    Lumenrun::LevelBlocks levelBlocks_;
    int32_t batchCounter_ = 0;
    Lumenrun::BatchType batchType_ = Lumenrun::BatchType::NONE;
    float speed_ = 0.0f;
    float amplitude_ = 0.0f;
    int32_t steps_ = 0;
    int32_t prevStep_ = 0;
    TileIndex tiles_;
};

}  // namespace GameTools
