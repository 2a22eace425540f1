/*
 * Turns timed notes into a row of level blocks and then spreads them sideways. ReadLevelBlocks
 * sets depth, type and the collectibles' height; GenerateDifficult then sets widths, lateral
 * places and special tiles, and ends with orbs and hoops, whose x depends on tiles already placed.
 * Both work on levelBlocks_, while tiles_ answers which tile lies before or after an index and
 * prevStep_ hands the last lateral step to the next tile. GenerateDifficult needs the speed, list
 * and index left by ReadLevelBlocks. The two note generators use none of this state.
 */
#include "gameplay/LevelGenerator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/InstanceBox.hpp"
#include "core/SharedChunks.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Log.hpp"

namespace GameTools {

using Common::Tools;
using Kelmora::Data::NoteData;
using Kelmora::Data::NoteDataPtr;
using Kelmora::Data::NoteList;
using Lumenrun::BatchType;
using Lumenrun::BlockType;
using Lumenrun::Complexity;
using Lumenrun::ComplexitySettings;
using Lumenrun::IsTileType;
using Lumenrun::LevelBlock;
using Lumenrun::LevelBlocks;

namespace {

constexpr int32_t kCentredBlocks = 4;  // the first blocks stay in the middle of the lane
constexpr int32_t kDecoyDistance = 4;  // steps between a tile and its decoy

std::string FormatPosition(const Engine::Vector3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
}

[[noreturn]] void PrevTileNotFound(int32_t index) {
    throw std::runtime_error("not found prev tile from index: " + std::to_string(index));
}

[[noreturn]] void NextTileNotFound(const LevelBlocks& blocks, int32_t index, int32_t start) {
    const LevelBlock& b = *blocks[static_cast<std::size_t>(start)];
    Engine::Log::Error("next tile " + std::to_string(start) + " " + FormatPosition(b.Position) + " " +
                       std::string(Lumenrun::BlockTypeName(b.Type)));
    throw std::runtime_error("not found next tile from index: " + std::to_string(index));
}

// An empty list fails for any index, which also keeps the modulo by the block count in the
// next-tile searches away from zero.
void CheckIndex(const LevelBlocks& blocks, int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= blocks.size()) {
        throw std::out_of_range("block index " + std::to_string(index) + " outside the level of " +
                                std::to_string(blocks.size()) + " blocks");
    }
}

std::shared_ptr<const Lumenrun::GameSettings> RegisteredSettings() {
    auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    if (!settings) throw std::runtime_error("LevelGenerator needs GameSettings in the registry");
    return settings;
}

}  // namespace

LevelGenerator::LevelGenerator() : LevelGenerator(RegisteredSettings()) {}

LevelGenerator::LevelGenerator(std::shared_ptr<const Lumenrun::GameSettings> settings)
    : settings_(std::move(settings)) {
    if (!settings_) throw std::invalid_argument("LevelGenerator needs GameSettings");
}

// ---- Tile searches -------------------------------------------------------------------------

int32_t LevelGenerator::PrevTileBlockIndex(const LevelBlocks& levelBlocks, int32_t lastPassedBlockIndex) {
    // Index 0 answers 0 before the range check, whatever block 0 is; TileIndex::Prev has the same
    // shortcut.
    if (lastPassedBlockIndex == 0) return 0;
    CheckIndex(levelBlocks, lastPassedBlockIndex);
    for (int32_t i = lastPassedBlockIndex; i >= 0; --i) {
        if (IsTileType(levelBlocks[static_cast<std::size_t>(i)]->Type)) return i;
    }
    PrevTileNotFound(lastPassedBlockIndex);
}

int32_t LevelGenerator::NextTileBlockIndex(const LevelBlocks& levelBlocks, int32_t lastPassedBlockIndex) {
    CheckIndex(levelBlocks, lastPassedBlockIndex);
    const auto count = static_cast<int32_t>(levelBlocks.size());
    // With 10 blocks, index 4 starts the search at 5 and index 9 starts it at 10 % 10 = 0.
    const int32_t start = (lastPassedBlockIndex + 1) % count;
    for (int32_t i = start; i < count; ++i) {
        if (IsTileType(levelBlocks[static_cast<std::size_t>(i)]->Type)) return i;
    }
    NextTileNotFound(levelBlocks, lastPassedBlockIndex, start);
}

int32_t LevelGenerator::PrevBlockIndex(const LevelBlocks& levelBlocks, int32_t curIndex,
                                       BlockType searchType) {
    if (curIndex <= 0) return 0;
    CheckIndex(levelBlocks, curIndex);
    // Block 0 is not compared, so a result of 0 says nothing about its type.
    for (int32_t i = curIndex - 1; i >= 1; --i) {
        if (levelBlocks[static_cast<std::size_t>(i)]->Type == searchType) return i;
    }
    return 0;
}

// Two sweeps carry the last tile seen along, forwards for prev_ and backwards for next_. Tile,
// orb, orb, tile gives prev_ 0, 0, 0, 3 and next_ 0, 3, 3, 3. Must run again whenever the list is
// rebuilt.
void LevelGenerator::TileIndex::Build(const LevelBlocks& blocks) {
    const std::size_t count = blocks.size();
    prev_.assign(count, -1);
    next_.assign(count, -1);
    added_.clear();
    int32_t last = -1;
    for (std::size_t i = 0; i < count; ++i) {
        if (IsTileType(blocks[i]->Type)) last = static_cast<int32_t>(i);
        prev_[i] = last;
    }
    last = -1;
    for (std::size_t i = count; i-- > 0;) {
        if (IsTileType(blocks[i]->Type)) last = static_cast<int32_t>(i);
        next_[i] = last;
    }
}

void LevelGenerator::TileIndex::MarkTile(int32_t index) {
    // prev_[index] equals index just for blocks that were tiles at Build, so the set takes in
    // converted blocks only and stays small.
    if (prev_[static_cast<std::size_t>(index)] != index) added_.insert(index);
}

int32_t LevelGenerator::TileIndex::Prev(const LevelBlocks& blocks, int32_t index) const {
    if (index == 0) return 0;
    CheckIndex(blocks, index);
    int32_t found = prev_[static_cast<std::size_t>(index)];
    if (!added_.empty()) {
        // The entry before upper_bound is the nearest added tile at or before `index`. With a
        // built answer of 3, added tiles 5 and 9 and index 7, it is 5, and the larger of 3 and 5
        // wins.
        auto it = added_.upper_bound(index);
        if (it != added_.begin()) found = std::max(found, *std::prev(it));
    }
    if (found < 0) PrevTileNotFound(index);
    return found;
}

int32_t LevelGenerator::TileIndex::Next(const LevelBlocks& blocks, int32_t index) const {
    CheckIndex(blocks, index);
    const int32_t start = (index + 1) % static_cast<int32_t>(blocks.size());
    int32_t found = next_[static_cast<std::size_t>(start)];
    if (!added_.empty()) {
        // The first added tile from `start` on wins if it is nearer: for start 8, a built 12 and
        // an added 9 give 9. A built -1 means none, so it is tested apart.
        auto it = added_.lower_bound(start);
        if (it != added_.end() && (found < 0 || *it < found)) found = *it;
    }
    if (found < 0) NextTileNotFound(blocks, index, start);
    return found;
}

// ---- Reading the notes ---------------------------------------------------------------------

LevelBlocks& LevelGenerator::ReadLevelBlocks(const NoteList& notesData, float speed) {
    speed_ = speed;
    // The returned reference is to this member, so the caller sees GenerateDifficult's later
    // changes through it and must not use it once the generator is gone.
    levelBlocks_.clear();

    // The caller's list keeps the records alive; sorting plain pointers spares the counts.
    std::vector<NoteData*> sorted;
    sorted.reserve(notesData.size());
    for (const NoteDataPtr& note : notesData) {
        if (!note) continue;
        // Tested before the sort, because a NaN would break the strict ordering std::stable_sort
        // requires. The number in the message counts the non-null notes before this one.
        if (!std::isfinite(note->timeAppear)) {
            throw std::runtime_error("Note " + std::to_string(sorted.size()) + " has no valid time");
        }
        sorted.push_back(note.get());
    }
    if (sorted.empty()) throw std::runtime_error("Cannot build a level: the song has no notes");

    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NoteData* a, const NoteData* b) { return a->timeAppear < b->timeAppear; });
    // Only the first record moves: times 0.8 and 1.5 become 0 and 1.5, so the opening hop grows
    // and the rest of the song keeps its times.
    sorted.front()->timeAppear = 0.0f;

    Common::SharedChunks<LevelBlock> records;
    levelBlocks_.reserve(sorted.size());
    for (const NoteData* note : sorted) {
        BlockType type;
        switch (note->stringIndex) {
            case 0:
                type = BlockType::PLATFORM;
                break;
            case 1:
                type = BlockType::ORB;
                break;
            case 2:
                type = BlockType::HOOP;
                break;
            default:
                Engine::Log::Error("Unknown stringIndex " + std::to_string(note->stringIndex));
                // Continues the note loop, so an unknown note gives no block. If all are unknown
                // the list stays empty, and GenerateDifficult returns early on it.
                continue;
        }
        auto block = records.Make();
        block->Type = type;
        block->Position = {0.0f, 0.0f, note->timeAppear * speed_};
        levelBlocks_.push_back(std::move(block));
    }
    if (levelBlocks_.size() > static_cast<std::size_t>(INT32_MAX)) throw std::runtime_error("Level too long");
    // The index must describe the finished list before AddOrbsAndHoops asks it for neighbours.
    tiles_.Build(levelBlocks_);
    AddOrbsAndHoops();
    return levelBlocks_;
}

// Height follows from how far along the hop a collectible lies. Between tiles at z 10 and 20, one
// at 15 gets t = (15 - 10) / 10 = 0.5 and the curve's value there, which a hoop multiplies by
// TubeFlyHeight. Uses z only, so it can run before any x is known.
void LevelGenerator::AddOrbsAndHoops() {
    const auto count = static_cast<int32_t>(levelBlocks_.size());
    for (int32_t i = 0; i < count; ++i) {
        LevelBlock& block = *levelBlocks_[static_cast<std::size_t>(i)];
        if (block.Type != BlockType::ORB && block.Type != BlockType::HOOP) continue;
        const float zp = levelBlocks_[static_cast<std::size_t>(tiles_.Prev(levelBlocks_, i))]->Position.z;
        const float zn = levelBlocks_[static_cast<std::size_t>(tiles_.Next(levelBlocks_, i))]->Position.z;
        const float span = zn - zp;
        // Tiles at the same distance leave no hop to float on: the collectible sits at take-off.
        const float t = span == 0.0f ? 0.0f : (block.Position.z - zp) / span;
        float y = settings_->JumpCurve.Evaluate(t);
        if (block.Type == BlockType::HOOP) y *= settings_->TubeFlyHeight;
        block.Position.y = y;
    }
}

// ---- Placing the tiles ---------------------------------------------------------------------

float LevelGenerator::GetX(int32_t step) const {
    // Spreads steps 0 to steps_ - 1 evenly from -amplitude_ to +amplitude_. With amplitude 2 and 5
    // steps the spacing is 4 / 4 = 1, so step 3 lands on 3 - 2 = 1. A single step would divide by
    // zero, hence the check in GenerateDifficult.
    return static_cast<float>(step) * (2.0f * amplitude_ / static_cast<float>(steps_ - 1)) - amplitude_;
}

std::vector<Complexity> LevelGenerator::ComplexityPlan(int32_t trackIndex) const {
    const auto& byIndex = settings_->LevelDifficultByIndex;
    // A configured entry also wins at positions 0 to 2. A negative position matches no case and
    // ends at the default plan.
    if (trackIndex >= 0 && static_cast<std::size_t>(trackIndex) < byIndex.size() &&
        !byIndex[static_cast<std::size_t>(trackIndex)].empty())
        return byIndex[static_cast<std::size_t>(trackIndex)];
    if (trackIndex == 0) return {Complexity::EASY};
    if (trackIndex == 1 || trackIndex == 2) {
        return {Complexity::EASY, Complexity::EASY, Complexity::EASY, Complexity::NORMAL, Complexity::EASY};
    }
    return settings_->DefaultLevelDifficult;
}

Complexity LevelGenerator::GetComplexityBy(int32_t index, int32_t blocksCount,
                                           const std::vector<Complexity>& complexities) {
    if (complexities.empty())
        throw std::runtime_error("The complexity plan is empty (DefaultLevelDifficult)");
    const std::size_t n = complexities.size();
    const double f = static_cast<double>(index) / static_cast<double>(blocksCount);
    for (std::size_t k = 0; k < n; ++k) {
        // Each share includes its upper bound. With 100 blocks and 5 entries, index 30 gives 0.3,
        // above 0.2 but not above 0.4, so entry 1 applies.
        if (f <= (1.0 / static_cast<double>(n)) * static_cast<double>(k + 1)) return complexities[k];
    }
    return complexities.back();
}

const ComplexitySettings& LevelGenerator::SettingsFor(Complexity complexity) const {
    const ComplexitySettings* s =
        settings_->Complexities ? settings_->Complexities->GetSettingsBy(complexity) : nullptr;
    if (!s) {
        throw std::runtime_error("Complexity is not configured: " +
                                 std::string(Lumenrun::ComplexityName(complexity)));
    }
    return *s;
}

// An edge forces a move inwards; elsewhere the draw is -1, 0 or 1, as RandomRange leaves out its
// upper bound. With 5 steps, 0 gives 1, 4 gives 3, and 2 gives 1, 2 or 3.
int32_t LevelGenerator::NearStep(int32_t prevStep, int32_t maxStep) {
    if (prevStep == 0) return 1;
    if (prevStep == maxStep - 1) return maxStep - 2;
    return prevStep + Tools::RandomRange(-1, 2);
}

bool LevelGenerator::IsNearBlocks(int32_t prevIndex, int32_t nextIndex) const {
    if (prevIndex < 0) return true;
    const float zNext = levelBlocks_[static_cast<std::size_t>(nextIndex)]->Position.z;
    const float zPrev =
        levelBlocks_[static_cast<std::size_t>(tiles_.Prev(levelBlocks_, prevIndex))]->Position.z;
    // As z is time times speed, the limit is a third of a time unit at any positive speed: 4 at
    // speed 12. The distance runs from the previous tile, not the previous block.
    return zNext - zPrev < speed_ / 3.0f;
}

// A tile close behind another gets a neighbouring step in place of the wanted one, which leaves
// wide moves to longer gaps. Reads prevStep_, so it must run before Place overwrites it.
int32_t LevelGenerator::GenerateTileStep(int32_t index, int32_t wantStep) {
    if (index == 0) return steps_ / 2;
    if (IsNearBlocks(index - 1, index)) return NearStep(prevStep_, steps_);
    return wantStep;
}

// Keeps x and prevStep_ in agreement, since DrawStep and NearStep measure the next tile's move
// from prevStep_.
void LevelGenerator::Place(int32_t index, int32_t step) {
    levelBlocks_[static_cast<std::size_t>(index)]->Position.x = GetX(step);
    prevStep_ = step;
}

int32_t LevelGenerator::DrawStep(const ComplexitySettings& s) const {
    const int32_t reach = s.MaxStepChange;
    if (reach <= 0 || reach >= steps_ - 1) return Tools::RandomRange(0, steps_);
    // The window is clipped to the lane, and the + 1 makes its top step reachable. With 9 steps,
    // prevStep_ 7 and reach 2, the range is 5 up to but not including 9.
    return Tools::RandomRange(std::max(0, prevStep_ - reach), std::min(steps_ - 1, prevStep_ + reach) + 1);
}

int32_t LevelGenerator::SetSimpleBlock(int32_t index, const ComplexitySettings& s) {
    const int32_t want = DrawStep(s);
    const int32_t step = GenerateTileStep(index, want);
    Place(index, step);
    return step;
}

void LevelGenerator::SetMovableBlock(int32_t index, const ComplexitySettings& s) {
    LevelBlock& block = *levelBlocks_[static_cast<std::size_t>(index)];
    block.Type = BlockType::MOVE;
    const int32_t want = DrawStep(s);
    Place(index, GenerateTileStep(index, want));
    // StartPosition derives from Position, so Place has to come first. The side value is four
    // amplitudes, while the lane ends at one.
    const float side = Tools::Chance(0.5f) ? 4.0f * amplitude_ : -4.0f * amplitude_;
    block.StartPosition = Tools::ChangeX(block.Position, side);
}

void LevelGenerator::SetFakeBlock(int32_t index, const ComplexitySettings& s) {
    const int32_t step = SetSimpleBlock(index, s);
    // The higher side is tried first: with 9 steps, step 2 gets a decoy at 6, while step 6 would
    // need 10 and takes 2.
    int32_t decoy = step + kDecoyDistance;
    if (decoy >= steps_) decoy = step - kDecoyDistance;
    // Below 8 steps some middle steps have room on neither side: step 3 of 7 gives 7, then -1. The
    // tile then stays as SetSimpleBlock left it.
    if (decoy < 0) return;
    LevelBlock& block = *levelBlocks_[static_cast<std::size_t>(index)];
    block.Type = BlockType::FAKE;
    block.StartPosition = Tools::ChangeX(block.Position, GetX(decoy));
}

void LevelGenerator::SetCrossBlocks(int32_t index) {
    // Odd block indices ask for the last step and even ones for step 0; GenerateTileStep still
    // replaces that with a neighbouring step when the tiles are close.
    const int32_t want = index % 2 != 0 ? steps_ - 1 : 0;
    Place(index, GenerateTileStep(index, want));
}

// True means a running batch has handled the tile, false that the caller must place it. The tile
// on which a batch is drawn still gets false, so a BatchSize of 3 covers the three platforms after
// it.
bool LevelGenerator::AddBatchPart(int32_t index, const ComplexitySettings& s) {
    if (batchCounter_ >= 1) {
        --batchCounter_;
        switch (batchType_) {
            case BatchType::FAKE:
                SetFakeBlock(index, s);
                break;
            case BatchType::MOVE:
                SetMovableBlock(index, s);
                break;
            case BatchType::CROSS:
                SetCrossBlocks(index);
                break;
            default:
                break;
        }
        return true;
    }
    // The three chances are drawn before one is picked, so the number of draws does not depend on
    // their outcome. If several succeed, fake beats move and move beats cross.
    const bool cross = Tools::Chance(s.CrossPlatformBatchChance);
    const bool move = Tools::Chance(s.MovePlatformBatchChance);
    const bool fake = Tools::Chance(s.FakePlatformBatchChance);
    BatchType kind = BatchType::NONE;
    if (fake) {
        kind = BatchType::FAKE;
    } else if (move) {
        kind = BatchType::MOVE;
    } else if (cross) {
        kind = BatchType::CROSS;
    }
    if (kind != BatchType::NONE) {
        batchType_ = kind;
        batchCounter_ = s.BatchSize;
    }
    return false;
}

void LevelGenerator::GenerateDifficult(const std::vector<Complexity>& /*complexities*/, bool isSimple,
                                       int32_t trackIndex) {
    amplitude_ = settings_->MaxXAmplitude;
    steps_ = settings_->XSteps;
    if (steps_ < 2) throw std::runtime_error("XSteps must be at least 2, is " + std::to_string(steps_));
    if (levelBlocks_.empty()) return;

    const std::vector<Complexity> plan = ComplexityPlan(trackIndex);
    // The centred opening blocks bypass Place, so the middle step is set here as the point from
    // which the first free tile moves.
    prevStep_ = steps_ / 2;
    const ComplexitySettings& easy = SettingsFor(Complexity::EASY);

    const auto count = static_cast<int32_t>(levelBlocks_.size());
    for (int32_t i = 0; i < count; ++i) {
        LevelBlock& block = *levelBlocks_[static_cast<std::size_t>(i)];
        block.Position.x = 0.0f;
        if (i < kCentredBlocks) {
            block.Scale = easy.PlatformScale.x;
            continue;
        }
        // In a simple level the later tiles keep x = 0 and the scale they were made with.
        // Collectibles wait for PlaceCollectibles.
        if (isSimple || block.Type != BlockType::PLATFORM) continue;
        const ComplexitySettings& s = SettingsFor(GetComplexityBy(i, count, plan));
        block.Scale = s.PlatformScale.x;
        if (AddBatchPart(i, s)) continue;
        if (Tools::Chance(s.FakePlatformChance)) {
            SetFakeBlock(i, s);
        } else if (Tools::Chance(s.MovePlatformChance)) {
            SetMovableBlock(i, s);
        } else {
            SetSimpleBlock(i, s);
        }
    }
    // Runs last because an orb takes the mean x of its two neighbouring tiles, which must have
    // been placed by then.
    PlaceCollectibles();
}

// The index is told at once, so that searches for the orbs that follow can find this block as a
// tile.
void LevelGenerator::MakeCentredPlatform(int32_t index) {
    LevelBlock& block = *levelBlocks_[static_cast<std::size_t>(index)];
    block.Type = BlockType::PLATFORM;
    block.Position.x = 0.0f;
    tiles_.MarkTile(index);
}

// Goes in index order, because a hoop may read the x of the one before it and the end of a run
// converts the block after it. For hoops 10 to 14, blocks 9 and 15 become centred tiles, 10 and 14
// take the centre step, 11 and 12 wander by NearStep, and 13 lies halfway between 12 and the
// centre.
void LevelGenerator::PlaceCollectibles() {
    const auto count = static_cast<int32_t>(levelBlocks_.size());
    auto isHoop = [&](int32_t i) {
        return i < count && levelBlocks_[static_cast<std::size_t>(i)]->Type == BlockType::HOOP;
    };
    auto xOf = [&](int32_t i) { return levelBlocks_[static_cast<std::size_t>(i)]->Position.x; };
    const int32_t centre = steps_ / 2;

    int32_t h = 0;
    for (int32_t i = 1; i < count; ++i) {
        LevelBlock& block = *levelBlocks_[static_cast<std::size_t>(i)];
        if (block.Type == BlockType::ORB) {
            block.Position.x =
                (xOf(tiles_.Prev(levelBlocks_, i - 1)) + xOf(tiles_.Next(levelBlocks_, i))) / 2.0f;
        } else if (block.Type == BlockType::HOOP) {
            if (!isHoop(i - 1)) {
                // First hoop of a run: entered from a centred tile.
                MakeCentredPlatform(i - 1);
                h = centre;
                block.Position.x = GetX(h);
            } else if (!isHoop(i + 1)) {
                // Last hoop of a run: left onto a centred tile (a missing block stays missing).
                if (i + 1 < count) MakeCentredPlatform(i + 1);
                h = centre;
                block.Position.x = GetX(h);
            } else if (!isHoop(i + 2)) {
                // Next-to-last hoop: halfway back to the centre.
                block.Position.x = (xOf(i - 1) + GetX(centre)) / 2.0f;
            } else {
                h = NearStep(h, steps_);
                block.Position.x = GetX(h);
            }
        }
    }
}

// ---- Notes for a user track ----------------------------------------------------------------

NoteList LevelGenerator::GenerateNotesOnBeatGrid(double tempo, double firstBeat, float trackTime) {
    NoteList notes;
    if (!(tempo > 0) || !std::isfinite(tempo) || !(firstBeat >= 0) || !std::isfinite(firstBeat) ||
        !(trackTime > 0.0f))
        return notes;
    // At tempo 120 a beat is 0.5. A firstBeat of 0.1 gives ceil(0.15 / 0.5) = 1 and a landing at
    // 0.6; 0.3 is already past 0.25 and stays. The max with 0 keeps a late first beat from moving
    // back.
    const double beat = 60.0 / tempo;
    // The first landing: the first beat at least half a beat after the start.
    const double landing = firstBeat + std::max(0.0, std::ceil((0.5 * beat - firstBeat) / beat)) * beat;
    auto add = [&notes](double time) {
        auto note = std::make_shared<NoteData>();
        note->timeAppear = static_cast<float>(time);
        note->stringIndex = 0;
        notes.push_back(std::move(note));
    };
    // Beat -1 is the start tile, at 0.
    for (int64_t index = -1; notes.size() < kMaxUserTrackNotes;) {
        const double time = index < 0 ? 0.0 : landing + static_cast<double>(index) * beat;
        if (!(time < trackTime)) break;
        add(time);
        // The second chance is drawn only if the first fails, so four beats come up with 0.9 *
        // 0.03 = 0.027 and one beat with 0.873. From the start at -1, a gap of 1 leads to beat 0,
        // the first landing.
        int64_t gap = 1;
        if (Tools::Chance(0.1f)) {
            gap = 2;
        } else if (Tools::Chance(0.03f)) {
            gap = 4;
        }
        index += gap;
    }
    // If only the start tile was made, the list ends up empty, and ReadLevelBlocks throws on an
    // empty list.
    if (!notes.empty()) notes.pop_back();
    return notes;
}

NoteList LevelGenerator::GenerateNotesForUserTrack(int32_t bpm, float trackTime) {
    NoteList notes;
    if (bpm <= 0 || !(trackTime > 0.0f)) return notes;
    const float beat = 60.0f / static_cast<float>(bpm);
    float time = 0.0f;
    // Each time is the one before plus a gap, in single precision, so rounding accumulates here,
    // unlike on the beat grid. At 120 bpm with single gaps the times run 0, 0.5, 1.
    while (time < trackTime && notes.size() < kMaxUserTrackNotes) {
        auto note = std::make_shared<NoteData>();
        note->timeAppear = time;
        note->stringIndex = 0;
        notes.push_back(std::move(note));
        float gap = 1.0f;
        if (Tools::Chance(0.1f)) {
            gap = 2.0f;
        } else if (Tools::Chance(0.03f)) {
            gap = 4.0f;
        }
        const float next = time + beat * gap;
        if (!(next > time)) break;  // single precision no longer advances
        time = next;
    }
    if (!notes.empty()) notes.pop_back();
    return notes;
}

}  // namespace GameTools
