// The game's signal records: small value types sent over the engine's signal bus. Every receiver
// registered for exactly a record's type gets it, synchronously, in registration order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/LevelBlock.hpp"

namespace Lumenrun {

// State of a run; only GAMEOVER is sent.
enum class GameState : int32_t { START = 0, GAMEOVER = 1 };

// What happened at a hoop or orb; only COLLECT is sent.
enum class TubeEventType : int32_t { COLLECT = 0, MISS = 1 };

// What a rewarded video unlocks.
enum class RewardType : int32_t { TRACK = 0, SKIN = 1, USER_TRACK = 2 };

// Texts shown as toasts.
struct ConstantMessages {
    static constexpr std::string_view REWARDED_VIDEO_NOT_LOADED = "Sorry, video isn't uploaded";
    static constexpr std::string_view NOT_ENOUGHT_ORBS = "Not enough ORBS";
};

// The score changed after a tile landing; IsChangedMultiplier when the multiplier changed too.
struct SignalAddScore {
    bool IsChangedMultiplier = false;
};

// An orb or hoop was collected.
struct SignalCollectable {
    BlockType Type = BlockType::PLATFORM;
};

// The run's state changed.
struct SignalGame {
    GameState State = GameState::START;
};

// Time to refresh the progress display; Value 100 means the level is finished.
struct SignalLevelProgression {
    float Value = 0.0f;
};

// Tempo detection of an imported music file has finished.
struct SignalOnBpmDetected {
    int32_t BPM = 0;
};

// A row of the content tool's list was chosen.
struct SignalOnClickedItem {
    int32_t Index = 0;

    SignalOnClickedItem() = default;
    explicit SignalOnClickedItem(int32_t index) : Index(index) {}
};

// The remote-configuration values have been copied into Session.
struct SignalOnContentUrlFetched {};

// The skin shop's selection moved to another skin.
struct SignalOnSkinChanged {
    int32_t SkinIndex = 0;
};

// A song is to be opened for play.
struct SignalOnTrackClicked {
    std::string SelectedSongId;

    SignalOnTrackClicked() = default;
    explicit SignalOnTrackClicked(std::string songId) : SelectedSongId(std::move(songId)) {}
};

// The menu's song list has become active.
struct SignalOnTrackListEnabled {};

// The song list must be rebuilt.
struct SignalOnTracklistUpdate {};

// The menu preview of a song is to stop.
struct SignalOnTrackPause {
    std::string SongId;
};

// The menu preview of a song is to start.
struct SignalOnTrackPlay {
    std::string SongId;
};

// A hoop or orb was passed.
struct SignalOnTube {
    TubeEventType EventType = TubeEventType::COLLECT;
};

// Result of the last landing: perfect or not, and the multiplier after it.
struct SignalPerfectLine {
    bool IsPerfect = false;
    int32_t Multiplier = 0;
};

// The player asked to buy or select a skin.
struct SignalPurchaseSkinRequest {
    int32_t SkinId = 0;
};

// Answer to a skin purchase.
struct SignalPurchaseSkinResponse {
    int32_t SkinId = 0;
};

// The second-chance dialogue.
struct SignalSecondChance {
    // Offer a second chance.
    static constexpr int32_t CODE_ASK = 1;
    // The player took it.
    static constexpr int32_t CODE_CONTINUE = 2;
    // The player pressed the cancel button.
    static constexpr int32_t CODE_CANCEL = 3;

    int32_t Code = 0;

    SignalSecondChance() = default;
    explicit SignalSecondChance(int32_t code) : Code(code) {}
};

// A rewarded video is requested to unlock a song, a skin or an own track.
struct SignalShowRewardedVideo {
    Lumenrun::RewardType RewardType = Lumenrun::RewardType::TRACK;
    std::string SongId;
    int32_t SkinId = 0;
};

// Show a short message.
struct SignalShowToast {
    static constexpr float DefaultDurationSeconds = 2.5f;

    std::string Message;
    float DurationSeconds = 0.0f;

    SignalShowToast() = default;
    explicit SignalShowToast(std::string_view message)
        : Message(message), DurationSeconds(DefaultDurationSeconds) {}
};

// The player touched the screen for the first time: the run starts.
struct SignalStartGame {};

// A song's audio download from its address started, failed (Reason says why) or succeeded. The
// audio resources manager sends it on its context's bus; the analytics reports it.
struct SignalTrackDownload {
    enum class Stage : int32_t { START = 0, FAIL = 1, SUCCESS = 2 };

    Stage State = Stage::START;
    std::string TrackName;
    std::string SongId;
    std::string Reason;
};

// The song's audio is loaded.
struct SignalTrackLoaded {};

// The hero reached a block (a tile, orb or hoop) and it was judged: the block's distance along the
// lane and the distance the frame's song position gave (at or past it). Sync measurements pair
// these with what was heard.
struct SignalBlockReached {
    float BlockZ = 0;
    float Distance = 0;
};

// The menu's status bar must be refreshed.
struct SignalUpdateStatusBar {};

struct SignalUserTrackSelectRequest {};

// The file browser has chosen a music file.
struct SignalUserTrackSelectResponse {
    std::string filename;
};

}  // namespace Lumenrun
