/*
 * Runs GameController against short hand-written levels and checks how it judges tiles, scores,
 * handles a fall, saves a result and accepts or rejects a song. Build creates the controller,
 * Level replaces its notes with a string holding one letter per second of music, and PlayTo
 * advances the music to a time with the hero at a given offset. Tests then read the run state, the
 * fake sound and effects, and the signals caught by a recorder. Tests that loop over cases call
 * SetUp and TearDown themselves for each case, then SetUp once more, because the framework still
 * runs its own TearDown after the body.
 */
#include "gameplay/GameController.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "core/Tools.hpp"
#include "gameplay/PlayFixture.hpp"
#include "platform/audio/AudioDecoder.hpp"
#include "platform/audio/AudioTestSignals.hpp"
#include "platform/engine/Log.hpp"
#include "usertracks/UserTrackBeats.hpp"

namespace {

using Lumenrun::GameController;
using Lumenrun::SignalSecondChance;
using PlayTest::PlayScene;

// Records the signals the controller sends.
struct Signals {
    // Each subscription is registered under this object's address and its lambda writes into this
    // object's fields, so the recorder has to stay in place while it listens. It sees only signals
    // sent after its construction, which is why tests create it before the play they want to
    // observe.
    explicit Signals(Engine::SignalBus& bus) : bus_(bus) {
        bus.Subscribe<Lumenrun::SignalPerfectLine>(this, [this](const auto& s) { perfect.push_back(s); });
        bus.Subscribe<Lumenrun::SignalAddScore>(
            this, [this](const auto& s) { changed.push_back(s.IsChangedMultiplier); });
        bus.Subscribe<Lumenrun::SignalSecondChance>(this,
                                                    [this](const auto& s) { chances.push_back(s.Code); });
        bus.Subscribe<Lumenrun::SignalGame>(this, [this](const auto&) { ++gameOvers; });
        bus.Subscribe<Lumenrun::SignalCollectable>(this, [this](const auto&) { ++collected; });
    }
    // The lambdas hold a pointer to this object, so they must leave the bus before the fields go
    // away. The bus is held by reference and therefore has to outlive the recorder.
    ~Signals() { bus_.UnregisterAll(this); }
    // A copy would have no subscriptions of its own, since the bus knows only the original's
    // address.
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;

    Engine::SignalBus& bus_;
    std::vector<Lumenrun::SignalPerfectLine> perfect;
    // One entry per score signal. On a level of perfect tiles, entry i belongs to the same tile as
    // perfect[i], which the multiplier test relies on.
    std::vector<bool> changed;
    std::vector<int32_t> chances;
    // Counts each SignalGame without looking at its state, so expecting 1 also rules out a second
    // signal of another state.
    int gameOvers = 0;
    int collected = 0;
};

// Distance is seconds times units per beat times beats per second: 10.5 * 8 * (120 / 60) = 168.
// The second call is a minute later, 70.5 * 16 = 1128, so the distance has to keep growing and not
// wrap when the music repeats.
TEST(GameControllerMath, DistanceFollowsTheMusicAcrossLoops) {
    EXPECT_FLOAT_EQ(GameController::DistanceAt(10.5f, 8.0f, 120), 168.0f);
    EXPECT_FLOAT_EQ(GameController::DistanceAt(60.0f + 10.5f, 8.0f, 120), 1128.0f);
}

// Values on both sides of each third pin the comparison down: 0.333 earns nothing while 1.0f /
// 3.0f earns the first star, and 0.6666 stays at one star while 2.0f / 3.0f earns the second. The
// third star needs the full 1.0, as 0.9999 still gives two.
TEST(GameControllerMath, StarThresholdsAreInclusiveSinglePrecisionThirds) {
    struct Case {
        float progress;
        int32_t stars;
    };
    for (const Case& c :
         {Case{0.0f, 0}, Case{0.333f, 0}, Case{1.0f / 3.0f, 1}, Case{0.5f, 1}, Case{0.6666f, 1},
          Case{2.0f / 3.0f, 2}, Case{0.667f, 2}, Case{0.9999f, 2}, Case{1.0f, 3}}) {
        EXPECT_EQ(GameController::StarsFor(c.progress), c.stars) << c.progress;
    }
}

// The reason depends on the amount as well as the type: a SCORE price of 5 is "Progression", but a
// SCORE price of 0 asks for nothing and counts as "Default".
TEST(GameControllerMath, UnlockReasonByPrice) {
    using Lumenrun::Price;
    EXPECT_EQ(GameController::UnlockReasonFor(Price(Price::Type::ADS, 0)), "Ads");
    EXPECT_EQ(GameController::UnlockReasonFor(Price(Price::Type::ORBS, 200)), "Currency - Soft");
    EXPECT_EQ(GameController::UnlockReasonFor(Price(Price::Type::SCORE, 5)), "Progression");
    EXPECT_EQ(GameController::UnlockReasonFor(Price(Price::Type::SCORE, 0)), "Default");
}

// The song plays at 8 units per second, so its 20 seconds give a complete length of 20 * 8 = 160
// units. Building also has to switch on the perfect effects in both the fake sound and the fake
// visuals.
TEST_F(PlayScene, LoadsTheSongAndBuildsTheLevelFromItsNoteMap) {
    GameController& c = Build();
    EXPECT_TRUE(rejected.empty()) << rejected;
    ASSERT_TRUE(c.IsReady());
    EXPECT_FLOAT_EQ(c.Speed(), 8.0f);
    EXPECT_FLOAT_EQ(Run().CompleteAudioLength, 160.0f);
    EXPECT_FALSE(spawner->LevelBlocks.empty());
    EXPECT_EQ(c.TextTrackTitle, "Band\nTest");
    EXPECT_EQ(c.UnlockReason(), "Default");
    EXPECT_TRUE(sound.perfectLine);
    EXPECT_TRUE(fx.perfect);
}

TEST_F(PlayScene, SongsThatCannotBePlayedAreRejectedBeforeTheLevelIsBuilt) {
    struct Case {
        const char* name;
        std::string mapName;
        bool clip;
        const char* error;
    };
    // The first case has audio but names a map that does not exist, the second has a map but no
    // clip. Each case breaks one thing only, so the expected error shows which check turned the
    // song down.
    for (const Case& k : {Case{"no map", "missing", true, "note map not found"},
                          Case{"no audio", "song", false, "did not load"}}) {
        SetUp();
        // Both the settings and the fake sound have to be changed between SetUp and Build, because
        // Build is where the song gets loaded.
        settings->Content->TrackPack[0].MapCSVAssetName = k.mapName;
        sound.clip = k.clip;
        rejected.clear();
        GameController& c = Build();
        ExpectRejectedBeforeTheLevel(c, k.error, k.name);
        TearDown();
    }
    SetUp();  // for the fixture's own TearDown
}

TEST_F(PlayScene, UnknownSongIsRejected) {
    // The id has to be selected before Build, which looks the song up. The rejection text must
    // contain the id so that the cause can be traced.
    Lumenrun::Session::Instance().SelectedSongId = "nope";
    Build();
    EXPECT_NE(rejected.find("nope"), std::string::npos) << rejected;
}

TEST_F(PlayScene, HeroDistanceAndProgressFollowTheMusic) {
    GameController& c = Build();
    Level(std::string(19, 'P'));
    PlayTo(10.5f, 0);
    // At 8 units per second, 10.5 s of music is 84 units. The tolerance of 0.2 allows for the
    // music stopping on a frame and not exactly at 10.5 s; a frame of 0.02 s already covers 0.16
    // units.
    EXPECT_NEAR(Run().CurrentPlaybackPosition, 10.5f * 8.0f, 0.2f);
    EXPECT_NEAR(c.HeroTransform()->Position().z, Run().CurrentPlaybackPosition, 0.5f);
    EXPECT_FALSE(c.IsDying());
}

// Offsets of the hero from the centre of a tile of Scale 1 with the default settings.
TEST_F(PlayScene, TileHitPerfectAndMissThresholds) {
    struct Case {
        float offset;
        bool perfect;
        bool falls;
    };
    // An offset of 0.4 to either side is still perfect, 0.9 is a plain hit and 1.0 is a miss, so
    // the edge itself belongs to the miss. The negative offsets check that the distance is taken
    // without its sign.
    for (const Case& k : {Case{0.4f, true, false}, Case{-0.4f, true, false}, Case{0.9f, false, false},
                          Case{1.0f, false, true}, Case{-1.0f, false, true}}) {
        SetUp();
        Build();
        {
            // The extra braces end the recorder's life before TearDown runs, so that it
            // unsubscribes while the bus it refers to is still there.
            Signals seen(engine->Signals());
            Level("PPPPPPP");
            // Stopping halfway between two tiles keeps the count clear: at 1.5 s the tiles at 0 s
            // and 1 s have been judged and the one at 2 s has not.
            PlayTo(1.5f, 0);  // tiles 0 and 1 perfect
            ASSERT_EQ(seen.perfect.size(), 2u);
            const int64_t scoreBefore = Run().Score;
            PlayTo(2.5f, k.offset);  // tile 2 judged at this offset
            ASSERT_EQ(seen.perfect.size(), 3u) << k.offset;
            EXPECT_EQ(seen.perfect.back().IsPerfect, k.perfect) << k.offset;
            EXPECT_EQ(controller->IsDying(), k.falls) << k.offset;
            EXPECT_EQ(Run().Score, scoreBefore + 10)
                << "every judged tile scores, the fatal one too: " << k.offset;
            EXPECT_EQ(controller->DeathChallenge(), k.falls ? "PLATFORM" : "");
        }
        TearDown();
    }
    SetUp();
}

// The F at index 2 is reached at 2 s, at z 2 * 8 = 16. An offset of -2 is beyond the reach of the
// real tile, so the hero falls, yet the recorded cause is "FAKE" and not "PLATFORM", because the
// hero stood on the decoy.
TEST_F(PlayScene, LandingOnTheDecoyDropsItAndTheHeroFalls) {
    Build();
    Level("PPFPPP");
    PlayTo(1.5f, 0);
    PlayTo(2.5f, -2.0f);  // on the decoy of the FAKE tile at z 16, which also misses the real tile
    ASSERT_TRUE(controller->IsDying());
    EXPECT_EQ(controller->DeathChallenge(), "FAKE");
    // The map is keyed by the address of the block, so the lookup needs the very object that Level
    // placed, not an equal one.
    Engine::Transform* decoy = spawner->FakeBlocksTransformsMap.at(blocks[2].get());
    // The drop is animated over several frames. After 2.5 s it has finished and the decoy rests 10
    // units below where it started.
    Wait(2.5);
    EXPECT_NEAR(decoy->LocalPosition().y, -10.0f, 1e-3f);
}

TEST_F(PlayScene, GodModeSurvivesTheDecoyButStillDropsIt) {
    Build([](GameController& c) { c.IsGodMode = true; });
    Level("PPFPPP");
    PlayTo(1.5f, 0);
    PlayTo(2.5f, -2.0f);
    EXPECT_FALSE(controller->IsDying());
    Engine::Transform* decoy = spawner->FakeBlocksTransformsMap.at(blocks[2].get());
    // Half a second after the landing the drop may still be under way, so the test only asks that
    // the decoy has sunk below its starting height.
    PlayTo(3.0f, 0);
    EXPECT_LT(decoy->LocalPosition().y, 0.0f);
}

TEST_F(PlayScene, OrbReachAndMultiplierReset) {
    struct Case {
        float offset;
        bool collected;
    };
    // The orb's reach ends just short of 0.7 on either side, which is narrower than the reach of a
    // tile: 0.9 still lands on a tile but misses an orb.
    for (const Case& k : {Case{0.69f, true}, Case{-0.69f, true}, Case{0.7f, false}}) {
        SetUp();
        // With a step of 1 the multiplier reacts to single notes. The second perfect tile raises
        // it to 2, a collected orb then counts as one more and makes it 3, and a missed orb drops
        // it to 1. The score stays at 20 in every case, as both tiles were scored at x1, the
        // second just before its step.
        settings->MultiplierStep = 1;
        Build();
        {
            Signals seen(engine->Signals());
            Level("PPoPPP");
            PlayTo(1.5f, 0);
            ASSERT_EQ(Run().Multiplier, 2);
            PlayTo(2.5f, k.offset);
            EXPECT_EQ(Run().CollectedOrbsCount, k.collected ? 1 : 0) << k.offset;
            EXPECT_EQ(seen.collected, k.collected ? 1 : 0) << k.offset;
            EXPECT_EQ(Run().Multiplier, k.collected ? 3 : 1) << k.offset;
            EXPECT_FALSE(controller->IsDying()) << "a missed orb ends nothing";
            EXPECT_EQ(Run().Score, 20) << "orbs add no score";
        }
        TearDown();
    }
    SetUp();
}

// Each collected orb dips the camera's field of view by a degree and brings it back to the
// camera's own value, whatever that is.
TEST_F(PlayScene, OrbPulsesTheFieldOfViewAroundTheCamerasOwnValue) {
    for (const float own : {62.0f, 60.0f, 45.0f}) {
        SetUp();
        float fov = own;
        // The controller keeps callbacks that refer to the local fov, so TearDown has to come
        // before the end of this loop pass, where fov goes out of scope.
        Build([&fov](GameController& c) {
            c.GetFieldOfView = [&fov] { return fov; };
            c.SetFieldOfView = [&fov](float value) { fov = value; };
        });
        Level("PPoPoPPP");
        float lowest = own;
        // The dip lies between two stops of PlayTo, so the loop samples the field of view after
        // each frame. The orbs are at 2 s and 4 s, and playing on to 6 s leaves time for the
        // second dip to return. The guard ends the loop if the music stops advancing.
        for (int guard = 0; sound.playing && sound.position < 6.0f && guard < 1000; ++guard) {
            Step(0);
            lowest = std::min(lowest, fov);
        }
        EXPECT_EQ(Run().CollectedOrbsCount, 2) << own;
        EXPECT_NEAR(lowest, own - 1.0f, 0.05f) << own;
        EXPECT_FLOAT_EQ(fov, own) << "back to the camera's own field of view";
        TearDown();
    }
    SetUp();
}

// The first step comes only at the tenth perfect and later ones follow every five, so x2 begins at
// 10 and x3 at 15. A tile's points use the multiplier from before its own step, while its signal
// already carries the new one: perfect 10 scores 10 points but reports 2.
TEST_F(PlayScene, MultiplierStepsEveryFivePerfectsAndScoresWithTheOldMultiplier) {
    Build();
    Signals seen(engine->Signals());
    Level(std::string(19, 'P'));
    PlayTo(15.5f, 0);
    ASSERT_EQ(seen.perfect.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        const int32_t expected = i + 1 < 10 ? 1 : (i + 1 < 15 ? 2 : 3);
        EXPECT_EQ(seen.perfect[i].Multiplier, expected) << "perfect " << i + 1;
        EXPECT_EQ(seen.changed[i], i + 1 == 10 || i + 1 == 15) << "perfect " << i + 1;
    }
    // 10 tiles at x1 (the tenth scored before its step), 5 at x2, then one at x3.
    EXPECT_EQ(Run().Score, 10 * 10 + 5 * 20 + 1 * 30);
    // Tiles at 0 s to 15 s have been judged by 15.5 s, which makes 16. The effects receive the
    // multiplier in force at the end, 3.
    EXPECT_EQ(Run().PerfectBeatCount, 16);
    EXPECT_FLOAT_EQ(fx.perfectFactor, 3.0f);
}

// A step of zero turns the growth off. The six perfects up to 5.5 s must neither raise the
// multiplier nor fail on the zero.
TEST_F(PlayScene, MultiplierStepZeroStaysAtOne) {
    settings->MultiplierStep = 0;
    Build();
    Level(std::string(8, 'P'));
    PlayTo(5.5f, 0);
    EXPECT_EQ(Run().Multiplier, 1);
}

TEST_F(PlayScene, OneSecondChanceThenTheNextFallEndsTheRun) {
    Build();
    Signals seen(engine->Signals());
    // The player takes the second chance when it is offered.
    engine->Signals().Subscribe<SignalSecondChance>(this, [this](const SignalSecondChance& s) {
        // The answer is queued and not sent at once, so the controller finishes handling its own
        // offer before the reply arrives. The recorder also sees that reply, which is why two
        // codes are expected below.
        if (s.Code == SignalSecondChance::CODE_ASK)
            engine->MainThread().QueueOnMainThread(
                [this] { engine->Signals().Send(SignalSecondChance(SignalSecondChance::CODE_CONTINUE)); });
    });
    Level(std::string(19, 'P'));
    PlayTo(3.5f, 0);
    PlayTo(4.5f, 3.0f);  // misses tile 4
    ASSERT_TRUE(controller->IsDying());
    // The fall has to play out before the offer is made. The wait covers the fall, the offer and
    // the queued answer.
    Wait(2.5);
    ASSERT_EQ(seen.chances.size(), 2u) << "ask, then continue";
    EXPECT_EQ(seen.chances[0], SignalSecondChance::CODE_ASK);
    EXPECT_EQ(controller->LifeCount, 0);
    // Taking the offer uses up the only life and puts the hero back, but the run stays halted
    // until the next start signal. Tile 4 is at 4 s, so the hero stands at z 4 * 8 = 32 and the
    // music is set back from about 4.5 s to 4 s.
    EXPECT_TRUE(controller->IsDeath());
    EXPECT_EQ(seen.gameOvers, 0);
    // Back on the missed tile, moved to the middle, the music at that tile's time.
    EXPECT_FLOAT_EQ(blocks[4]->Position.x, 0.0f);
    EXPECT_FLOAT_EQ(controller->HeroTransform()->Position().z, 32.0f);
    EXPECT_FLOAT_EQ(sound.position, 4.0f);
    const int64_t score = Run().Score;

    // Stands in for the player's first touch, without which the revived run would not go on.
    engine->Signals().Send(Lumenrun::SignalStartGame{});
    PlayTo(6.5f, 0);
    EXPECT_FALSE(controller->IsDying());
    EXPECT_GT(Run().Score, score) << "the score survives the second chance";
    PlayTo(7.5f, 3.0f);
    ASSERT_TRUE(controller->IsDying());
    Wait(2.5);
    EXPECT_EQ(seen.chances.size(), 2u) << "no second offer";
    EXPECT_EQ(seen.gameOvers, 1);
    // This subscription was made under the fixture's address, so the recorder's destructor does
    // not remove it.
    engine->Signals().UnregisterAll(this);
}

// Answers to a second chance, as a screen, a late callback or a stray button might send them:
// 'X' cancel, 'C' continue, '>' a first touch and play on to 6.5 s. Only the answer to an open
// offer is acted on.
TEST_F(PlayScene, OnlyTheAnswerToAnOpenSecondChanceIsActedOn) {
    struct Case {
        const char* name;
        int32_t lives;
        bool falls;
        const char* answers;
        int gameOvers;
        int moves;  // answers that moved the music back to a tile
    };
    for (const Case& k : {
             // With one life, the fall opens an offer that waits for an answer. With none, the run
             // ends during the wait and no offer is made, so later answers find nothing open. In
             // "C>C" the first answer moves the music back to 4 s, and the second arrives in
             // mid-play at 6.5 s and must not.
             Case{"cancel", 1, true, "X", 1, 0},
             Case{"cancel twice", 1, true, "XX", 1, 0},
             Case{"continue then cancel", 1, true, "CX", 0, 1},
             Case{"continue, play on, continue", 1, true, "C>C", 0, 1},
             Case{"continue after game over", 0, true, "C", 1, 0},
             Case{"cancel after game over", 0, true, "X", 1, 0},
             Case{"answers while playing", 1, false, "XC", 0, 0},
         }) {
        SetUp();
        Build([&k](GameController& c) { c.LifeCount = k.lives; });
        {
            Signals seen(engine->Signals());
            const int32_t orbsBefore = controller->SaveData()->Orbs;
            Level("PPoPPPPPPPPP");
            PlayTo(3.5f, 0);  // the orb at 2 s collected
            if (k.falls) {
                PlayTo(4.5f, 3.0f);  // misses tile 4
                Wait(2.5);
            }
            int moves = 0;
            for (const char* a = k.answers; *a != '\0'; ++a) {
                if (*a == '>') {
                    engine->Signals().Send(Lumenrun::SignalStartGame{});
                    PlayTo(6.5f, 0);
                    continue;
                }
                // An accepted continue sets the music back to the missed tile, so a changed
                // position marks an answer that was acted on. Answers given while playing must
                // leave it unchanged, so the count relies on Wait not moving the music.
                const float before = sound.position;
                engine->Signals().Send(SignalSecondChance(*a == 'X' ? SignalSecondChance::CODE_CANCEL
                                                                    : SignalSecondChance::CODE_CONTINUE));
                Wait(0.1);
                moves += sound.position != before ? 1 : 0;
            }
            EXPECT_EQ(seen.gameOvers, k.gameOvers) << k.name;
            EXPECT_EQ(moves, k.moves) << k.name;
            // Each run collects exactly one orb, so the balance must grow by the number of game
            // overs: 1 when the run ended and 0 while it is still open. Cancelling twice must not
            // pay twice.
            EXPECT_EQ(controller->SaveData()->Orbs - orbsBefore, k.gameOvers)
                << k.name << ": the orb is credited once a run";
            EXPECT_FALSE(controller->IsSecondChanceOpen()) << k.name;
            if (k.gameOvers > 0) {
                EXPECT_TRUE(controller->IsDeath()) << k.name << ": the run stays ended";
            }
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayScene, FallAtHalfTheSongGivesOneStarAndKeepsTheBestScore) {
    // Without lives the first fall ends the run directly, with no offer in between.
    Build([](GameController& c) { c.LifeCount = 0; });
    Signals seen(engine->Signals());
    auto save = controller->SaveData();
    // A reference into the controller's own save, so the checks after the game over see what the
    // controller wrote there. The old score of 5 is set low enough for this run to beat.
    Lumenrun::ContentTrackSave& record = save->GetContentTrackSave("song");
    record.Score = 5;
    Level(std::string(19, 'P'));
    PlayTo(10.5f, 0);
    PlayTo(11.5f, 3.0f);  // misses the tile at 11 s of 20
    Wait(2.5);
    EXPECT_EQ(seen.gameOvers, 1);
    // Progress of about 0.549 lies between one third and two thirds, which gives one star. As a
    // percentage it is 54.9, stored as 54 because the fraction is cut off and not rounded.
    EXPECT_EQ(record.StarsCount, 1);
    EXPECT_EQ(record.Score, Run().Score);
    EXPECT_GT(record.Score, 5);
    EXPECT_EQ(Run().LastKnownAnalyticsData.DeathChallenge, "PLATFORM");
    // The position of the last frame before the fatal tile at 11 s: 10.98 s of 20.
    EXPECT_EQ(Run().LastKnownAnalyticsData.LevelProgress, 54);
    EXPECT_EQ(Lumenrun::Session::Instance().LastKnownScore, Run().Score);
    EXPECT_FALSE(Lumenrun::Session::Instance().AskForReviewCondition);
}

TEST_F(PlayScene, ARunWithoutASongIdKeepsNoRecordButItsOrbs) {
    Build();
    Level(std::string(19, 'P'));
    auto save = controller->SaveData();
    const int32_t orbs = save->Orbs;
    // The count is set by hand, so the test needs no orbs in the level. The balance must still
    // grow by 4, although clearing the id leaves no song to file a record under.
    Run().CollectedOrbsCount = 4;
    controller->SongId.clear();
    controller->SaveResult();
    EXPECT_EQ(save->Orbs, orbs + 4);
    EXPECT_FALSE(save->ContentTracks.has_value() && save->ContentTracks->Contains(""));
}

TEST_F(PlayScene, GodModeRunEndsOnlyByFinishingWithThreeStarsSavedToDisk) {
    Build([](GameController& c) { c.IsGodMode = true; });
    Signals seen(engine->Signals());
    Level(std::string(10, 'P') + "o" + std::string(8, 'P'));
    PlayTo(10.5f, 0);
    // The target of 21 s lies beyond the 20 s song, so the music runs out on the way. Misses reset
    // the multiplier to 1 but do not end the run in god mode; the end of the song does, with the
    // cause "finish_level".
    PlayTo(21.0f, 3.0f);  // every later tile missed, the orb too
    EXPECT_TRUE(controller->IsDying());
    EXPECT_EQ(controller->DeathChallenge(), "finish_level");
    EXPECT_EQ(Run().Multiplier, 1);
    Wait(3.7);
    EXPECT_TRUE(controller->IsDeath());
    EXPECT_EQ(seen.gameOvers, 1);
    // A finished run counts as the full length, whatever the last frame's position was. That makes
    // the progress exactly 1.0, which the third star requires.
    EXPECT_FLOAT_EQ(Run().CurrentPlaybackPosition, Run().CompleteAudioLength);
    EXPECT_TRUE(Lumenrun::Session::Instance().AskForReviewCondition);

    // The saved file holds the result once the store's writer is done.
    Lumenrun::DataSaver::Instance().Flush();
    // A second store on the same folder has to read the file itself, so the check cannot be
    // satisfied by data the first store still holds in memory.
    Lumenrun::DataSaver fresh(data.Path());
    auto onDisk = fresh.Load<Lumenrun::DataSave>(settings->PathSaves);
    EXPECT_EQ(onDisk->GetContentTrackSave("song").StarsCount, 3);
    EXPECT_EQ(onDisk->GetContentTrackSave("song").Score, Run().Score);
}

// The run's save is written on the store's thread; its failure still reaches the player and the
// session (the run's result), on the main thread.
TEST_F(PlayScene, ARunsSaveThatFailsOnTheWriterThreadReachesTheToastAndTheSession) {
    GameController& c = Build();
    std::vector<std::string> toasts;
    engine->Signals().Subscribe<Lumenrun::SignalShowToast>(
        &toasts, [&toasts](const Lumenrun::SignalShowToast& s) { toasts.push_back(s.Message); });
    const auto file = data.Path() / "game_data_v3_DataSave";
    // A folder with the name of the save file makes the write fail through the file system itself.
    // It is left empty, so the plain remove further down can clear it.
    std::filesystem::create_directories(file);  // a folder where the save goes: the write fails
    Engine::LogCapture log(true);
    c.DeathContinue();
    // Flush waits until the write has been tried. Its outcome is then only queued, so the toast
    // may appear no sooner than the next engine step, which runs the queue.
    Lumenrun::DataSaver::Instance().Flush();
    EXPECT_TRUE(toasts.empty());  // the outcome waits for the main thread's queue
    engine->Step();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].starts_with("progress could not be saved: ")) << toasts[0];
    ASSERT_TRUE(Lumenrun::Session::Instance().LastSaveError.has_value());
    EXPECT_NE(toasts[0].find(*Lumenrun::Session::Instance().LastSaveError), std::string::npos);

    // The next run's save goes through: the error is gone, no toast.
    std::filesystem::remove(file);
    c.DeathContinue();
    Lumenrun::DataSaver::Instance().Flush();
    engine->Step();
    EXPECT_FALSE(Lumenrun::Session::Instance().LastSaveError.has_value());
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    engine->Signals().UnregisterAll(&toasts);
}

TEST_F(PlayScene, InterstitialAfterEverySecondRunAndNotForTutorials) {
    Lumenrun::Session::Instance().GamesBetweenInterstitialAds = 2;
    GameController& c = Build();
    Engine::LogCapture log(true);
    // With a limit of 2, runs 2 and 4 show an ad and each sets the counter back, so four runs give
    // two ads and a counter of 0. Tutorial runs must not advance the counter at all.
    for (int run = 0; run < 4; ++run) c.DeathContinue();
    int shown = 0;
    for (const auto& line : log.Texts(Engine::LogLevel::Info)) shown += line == "show interstitial" ? 1 : 0;
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Lumenrun::Session::Instance().GamesCounter, 0);

    SetUp();
    Lumenrun::Session::Instance().GamesBetweenInterstitialAds = 2;
    settings->Content->TrackPack[0].IsTutorial = true;
    GameController& tutorial = Build();
    Engine::LogCapture tutorialLog(true);
    for (int run = 0; run < 4; ++run) tutorial.DeathContinue();
    EXPECT_FALSE(tutorialLog.Contains(Engine::LogLevel::Info, "show interstitial"));
    EXPECT_EQ(Lumenrun::Session::Instance().GamesCounter, 0);
}

TEST_F(PlayScene, GodModeButtonNamesTheNextClick) {
    GameController& c = Build();
    c.OnClickGodMode();
    EXPECT_TRUE(c.IsGodMode);
    EXPECT_EQ(c.ButtonTextGodMode, "GM\nOFF");
    c.OnClickGodMode();
    EXPECT_FALSE(c.IsGodMode);
    EXPECT_EQ(c.ButtonTextGodMode, "GM\nON");
}

// Own tracks: a save record naming an audio file the test writes into the data folder.
class OwnTrack : public PlayScene {
protected:
    // Saves a record for `file` (in the data folder) at `bpm`; with `seconds`, the file is that long
    // a tone. Returns the track's identifier.
    std::string AddTrack(const std::string& file, int32_t bpm, std::optional<double> seconds) {
        // An empty name stays empty instead of becoming the path of the data folder, so a record
        // without an audio file can be made.
        const std::string path = file.empty() ? "" : (data.Path() / file).string();
        // Without a length nothing is written, and the record then names a file that does not
        // exist unless the test creates it.
        if (seconds)
            Engine::WriteAudioFile(path, Engine::AudioFileFormat::Wav, 1, 11025,
                                   TestSupport::Tone(*seconds, 440, 11025, 1));
        auto save = std::make_shared<Lumenrun::DataSave>();
        const std::string id = save->AddUserTrackSave(path, bpm);
        // The record goes through the shared store, where the controller looks it up, so this has
        // to happen before Load. Each call saves a fresh DataSave, so its one track gets the id
        // user_0.
        Lumenrun::DataSaver::Instance().Save(settings->PathSaves, save);
        return id;
    }
    // Builds the scene for `songId` and runs frames until the song is ready or rejected (the clip
    // loads on a worker thread).
    GameController& Load(const std::string& songId) {
        Lumenrun::Session::Instance().SelectedSongId = songId;
        GameController& c = Build();
        // The deadline turns a load that never finishes into a failed check in the caller instead
        // of a test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!c.IsReady() && rejected.empty() && std::chrono::steady_clock::now() < deadline) {
            // Stepping the engine lets the result from the worker thread reach the main thread.
            // The short sleep leaves the worker time to run.
            engine->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return c;
    }
};

TEST_F(OwnTrack, LoadsFromItsSaveRecordWithATilePerBeat) {
    const std::string id = AddTrack("My Song.take2.wav", 120, 20.0);
    // The fake sound does not take its length from the file, so it is set to match the 20 s tone.
    sound.length = 20.0f;
    GameController& c = Load(id);
    ASSERT_TRUE(c.IsReady()) << rejected;
    const Lumenrun::TrackData& track = c.CurrentTrack();
    EXPECT_EQ(track.SongId, "user_0");
    // The name ends at the first dot, so both "take2" and the extension are dropped. An own track
    // is not part of the track pack, hence the index of -1 below.
    EXPECT_EQ(track.Name, "My Song");
    EXPECT_EQ(track.BPM, 120);
    EXPECT_EQ(track.StartH, 320);
    EXPECT_EQ(track.EndH, 300);
    EXPECT_EQ(c.TextTrackTitle, "My Song\n");
    EXPECT_EQ(c.TrackIndex(), -1);
    EXPECT_EQ(c.UnlockReason(), "Default");
    ASSERT_TRUE(c.TrackClip());
    EXPECT_NEAR(c.TrackClip()->length(), 20.0f, 1e-3f);
    // Twice the speed of the 60-beat pace: 8 units per beat * 120 / 60 = 16 units per second.
    EXPECT_FLOAT_EQ(c.Speed(), 16.0f);

    // One note per beat (0.5 s) or a 2- or 4-beat gap, all tiles, the last one dropped.
    ASSERT_GE(track.NotesData.size(), 10u);
    EXPECT_FLOAT_EQ(track.NotesData.front()->timeAppear, 0.0f);
    EXPECT_LT(track.NotesData.back()->timeAppear, 20.0f);
    const auto& level = spawner->LevelBlocks;
    ASSERT_EQ(level.size(), track.NotesData.size());
    int oneBeat = 0;
    int longer = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        EXPECT_EQ(track.NotesData[i]->stringIndex, 0) << i;
        EXPECT_TRUE(Lumenrun::IsTileType(level[i]->Type)) << i;
        if (i == 0) continue;
        // PlatformStep is the distance covered in one beat, so dividing by it turns the space
        // between two tiles into beats.
        const float beats = (level[i]->Position.z - level[i - 1]->Position.z) / settings->PlatformStep;
        const bool allowed =
            std::fabs(beats - 1) < 1e-3f || std::fabs(beats - 2) < 1e-3f || std::fabs(beats - 4) < 1e-3f;
        EXPECT_TRUE(allowed) << "tile " << i << " is " << beats << " beats after the last";
        (std::fabs(beats - 1) < 1e-3f ? oneBeat : longer) += 1;
    }
    EXPECT_GT(oneBeat, longer);
    EXPECT_GT(longer, 0) << "this seed draws longer gaps";
}

TEST_F(OwnTrack, AStoredBeatGridPutsEveryTileOnABeatFromTheFirstBeat) {
    const std::string id = AddTrack("gridded.wav", 123, 20.0);
    const std::string path = (data.Path() / "gridded.wav").string();
    // The stored tempo of 123.4 differs slightly from the record's 123, so the test can tell which
    // one is used. Over 40 beats the two drift apart by about 0.06 s, far more than the tolerance.
    // The second entry, under another path, must not be picked up.
    Lumenrun::UserTrackBeats::Store(data.Path(), path, {123.4, 0.37, 0.9});
    Lumenrun::UserTrackBeats::Store(data.Path(), path + ".other", {80, 3, 0.9});
    sound.length = 20.0f;
    GameController& c = Load(id);
    ASSERT_TRUE(c.IsReady()) << rejected;
    const auto& notes = c.CurrentTrack().NotesData;
    ASSERT_GE(notes.size(), 10u);
    // The start tile at 0, every landing on a beat of the grid, the first on its first beat.
    EXPECT_FLOAT_EQ(notes.front()->timeAppear, 0.0f);
    const double beat = 60.0 / 123.4;
    // The first landing may come up to four beats after the grid's first beat at 0.37 s; one beat
    // is about 0.486 s, so the limit is roughly 2.31 s.
    EXPECT_LE(notes[1]->timeAppear, 0.37 + 4 * beat + 1e-4);
    for (std::size_t i = 1; i < notes.size(); ++i) {
        const double beats = (notes[i]->timeAppear - 0.37) / beat;
        EXPECT_NEAR(beats, std::round(beats), 1e-4) << i;
        // The step from the start tile at 0 to the first landing includes the 0.37 s lead-in, so
        // it is not a whole number of beats and is left out of the gap check.
        if (i == 1) continue;
        const double gap = (notes[i]->timeAppear - notes[i - 1]->timeAppear) / beat;
        EXPECT_TRUE(std::fabs(gap - 1) < 1e-3 || std::fabs(gap - 2) < 1e-3 || std::fabs(gap - 4) < 1e-3) << i;
    }
    EXPECT_LT(notes.back()->timeAppear, 20.0f);
}

TEST_F(OwnTrack, TracksThatCannotBePlayedAreRejectedBeforeTheLevelIsBuilt) {
    struct Case {
        const char* name;
        const char* file;  // null: no record saved
        int32_t bpm;
        std::optional<double> seconds;  // the file as a tone this long
        const char* text;               // or as this text
        const char* error;
    };
    // The cases fail at successively later points: finding the record, its file name, loading the
    // file, the tempo and finally the notes. At 120 beats per minute a beat lasts 0.5 s, so a clip
    // of 0.4 s has no room for one.
    for (const Case& k : {
             Case{"no record", nullptr, 120, std::nullopt, nullptr,
                  "not found user track with songId user_0"},
             Case{"no file name", "", 120, std::nullopt, nullptr, "has no audio file"},
             Case{"missing file", "gone.mp3", 120, std::nullopt, nullptr, "did not load"},
             Case{"not audio", "notes.wav", 120, std::nullopt, "no sound here\n", "did not load"},
             Case{"no tempo", "tune.wav", 0, 5.0, nullptr, "has no tempo"},
             Case{"negative tempo", "tune.wav", -120, 5.0, nullptr, "has no tempo"},
             Case{"shorter than a beat", "blip.wav", 120, 0.4, nullptr, "too short for a note"},
         }) {
        SetUp();
        if (k.file != nullptr) AddTrack(k.file, k.bpm, k.seconds);
        // Writes plain text under an audio extension, so the file exists and only decoding it can
        // fail. The case with text has no length, so AddTrack has not written a tone there.
        if (k.text != nullptr) std::ofstream(data.Path() / k.file) << k.text;
        GameController& c = Load("user_0");
        ExpectRejectedBeforeTheLevel(c, k.error, k.name);
        TearDown();
    }
    SetUp();  // for the fixture's own TearDown
}

}  // namespace
