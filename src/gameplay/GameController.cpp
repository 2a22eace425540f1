/*
 * Runs one play of a song, from loading it to ending the run. Awake gathers the shared settings,
 * session and save, then a track load leads through Adopt and PrepareTrack to isReady, before
 * which start signals and frames are ignored. Each Update takes the distance from the audio
 * position, asks the spawner for the current hop and block, moves the hero and judges a newly
 * reached block. A fall or a finish sets isDying while its tweens play, and their completion swaps
 * it for isDeath. The run then ends through the ender, or waits for a second-chance answer when a
 * life was left.
 */
#include "gameplay/GameController.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "content/ContentToolSession.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "gameplay/BlockJudge.hpp"
#include "gameplay/DataCollectable.hpp"
#include "gameplay/TileScript.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "save/DataSaver.hpp"

namespace Lumenrun {

using Common::Tools;
using Engine::Log;

namespace {

// Every judged tile scores this many points times the multiplier.
constexpr int64_t kScorePerTile = 10;
// A collected orb dips the camera's field of view by this much, and back, each way in this time.
constexpr float kOrbPulseDegrees = 1.0f;
constexpr double kOrbPulseSeconds = 0.2;
constexpr float kSecondsPerMinute = 60.0f;
// Handed to the sound engine's Stop when a run stops (the engine fades over its own second).
constexpr float kStopFadeSeconds = 1.0f;
// A fall lasts this many beats: the hero glides one step on and drops; a decoy drops as long.
constexpr float kFallBeats = 2.0f;
// The finish: the hero shrinks away over kFinishShrinkSeconds while it glides kFinishSteps
// platform steps on and rises to kFinishRise x the tube's height over
// kFallBeats x kFinishSteps x kFinishGlide beats; the run ends kFinishSeconds after the finish.
constexpr double kFinishShrinkSeconds = 3.0;
constexpr float kFinishSteps = 3.0f;
constexpr float kFinishGlide = 0.66f;
constexpr float kFinishRise = 1.8f;
constexpr double kFinishSeconds = 3.6;

// Switching off first makes an effect that is already active start over.
void Restart(Engine::GameObject* fx) {
    if (fx == nullptr) return;
    fx->SetActive(false);
    fx->SetActive(true);
}

}  // namespace

// The hero covers one platform step per beat: 3 s at 120 BPM with a step of 10 gives 3 x 10 x 120
// / 60 = 60.
float GameController::DistanceAt(float audioPosition, float platformStep, int32_t bpm) {
    return audioPosition * platformStep * static_cast<float>(bpm) / kSecondsPerMinute;
}

int32_t GameController::StarsFor(float progress01) {
    return RunEnder::StarsFor(progress01);
}

std::string GameController::UnlockReasonFor(const std::optional<Price>& price) {
    return TrackLoader::UnlockReasonFor(price);
}

std::string GameController::UserTrackName(const std::string& audioFilePath) {
    return TrackLoader::UserTrackName(audioFilePath);
}

// 120 BPM gives 0.5 s. The tempo must be above 0, which PrepareTrack checks before the run can
// start.
float GameController::BeatSeconds() const {
    return kSecondsPerMinute / static_cast<float>(trackData.BPM);
}

void GameController::Awake() {
    Engine::Context& context = GetContext();
    settings = Common::InstanceBox::Get<GameSettings>();
    // Defaults are registered as well as used, so that later lookups in the box get this same
    // object.
    if (!settings) {
        settings = std::make_shared<GameSettings>();
        Common::InstanceBox::Add(settings);
    }
    context.Prefs().SetString("lastLoadedScene", context.ActiveSceneName());
    context.GetTime().SetKeepScreenAwake(true);
    context.GetTime().SetTargetFrameRate(settings->TargetFrameRate);
    // Facts measures the playtime from here, so waiting for the track and for the first touch is
    // included.
    sceneLoadedAt = context.GetTime().GameTime();

    session = Common::InstanceBox::Get<DataGameSession>();
    if (!session) {
        session = std::make_shared<DataGameSession>();
        Common::InstanceBox::Add(session);
    }
    // A session found in the box may carry the last run's counters. The multiplier restarts at 1,
    // not 0, because tile scores are multiplied by it.
    session->CollectedOrbsCount = 0;
    session->Score = 0;
    session->Multiplier = 1;
    session->PerfectBeatCount = 0;

    spawner = GetComponent<KelSpawner>();
    if (Engine::GameObject* hero = context.FindWithTag("Hero")) heroTransform = &hero->transform();
    if (mainCamera != nullptr) defaultCameraY = mainCamera->Position().y;

    // A save registered by an earlier scene is the store's object (written when that scene ended):
    // keep that one, so every component shares one record.
    dataSave = Common::InstanceBox::Get<DataSave>();
    if (!dataSave) {
        try {
            dataSave = DataSaver::Instance().Load<DataSave>(settings->PathSaves);
        } catch (const std::exception& e) {
            Log::Error(std::string("save data not loaded: ") + e.what());
            dataSave = std::make_shared<DataSave>();
        }
        Common::InstanceBox::Add(dataSave);
    }

    // LoadSkin, PrepareTrack and Update use these three without further checks. Returning here
    // leaves isReady false, which keeps Update and the start signal idle.
    if (spawner == nullptr || heroTransform == nullptr || soundEngine == nullptr) {
        Reject("the play scene is missing its block track, hero or sound engine");
        return;
    }
    LoadSkin();

    // A song already selected in the session wins; the component's own SongId is only the fallback
    // and is then published as the selection.
    Session& shared = Session::Instance();
    if (shared.SelectedSongId.empty())
        shared.SelectedSongId = SongId;
    else
        SongId = shared.SelectedSongId;

    if (settings->IsContentTool) {
        IsGodMode = false;
        ButtonGodModeVisible = true;
        // The label names what the next press does, not the present state: god mode is off here,
        // so it offers ON.
        ButtonTextGodMode = "GM\nON";
        // With no lives, a fall in the content tool ends the run at once, without a second-chance
        // offer.
        LifeCount = 0;
        Log::Info("Current content-tool song: " +
                  std::to_string(ContentToolSession::Instance().SelectedTrackIndex));
        loader.LoadContentTrack(
            [this](const LoadedTrack& loaded) {
                Adopt(loaded, [this](const TrackData&) { PrepareTrack([this] { InitPosition(); }); });
            },
            [this](const std::string& error) { Reject(error); });
        return;
    }
    ButtonGodModeVisible = false;
    Log::Info("Current SongId: " + SongId);
    LoadTrack(SongId, [this](const TrackData& loaded) {
        // Adopt has already stored trackIndex when this callback runs.
        if (fxController != nullptr) fxController->TurnOnBackground(trackIndex);
        Log::Info("track index : " + std::to_string(trackIndex));
        trackData = loaded;
        PrepareTrack([this] { InitPosition(); });
    });
}

void GameController::LoadSkin() {
    const int32_t index = dataSave ? dataSave->SkinIndex : 0;
    std::shared_ptr<const Engine::Template> skin;
    // The saved skin is tried first, then the shop's first skin, then a bare object. The first
    // fallback also covers a negative index and a skin whose template is not found. heroJumpObject
    // is therefore set in each case, as InitPosition, Update and the fall need.
    if (settings->SkinPack && index >= 0 &&
        static_cast<std::size_t>(index) < settings->SkinPack->skins.size() && SkinTemplate)
        skin = SkinTemplate(settings->SkinPack->skins[static_cast<std::size_t>(index)].Prefab);
    if (!skin && settings->SkinPack && !settings->SkinPack->skins.empty() && SkinTemplate)
        skin = SkinTemplate(settings->SkinPack->skins.front().Prefab);  // an index past the shop's end
    Engine::GameObject* skinObject = nullptr;
    if (skin) {
        skinObject = &Instantiate(*skin, heroTransform);
    } else {
        Log::Warning("no hero skin template; the hero is drawn without one");
        skinObject = &GetContext().CreateGameObject("Hero skin", heroTransform);
    }
    heroJumpObject = &skinObject->transform();
    // Kept so that InitPosition can put the body back where the skin placed it.
    heroStartPosition = heroJumpObject->LocalPosition();
    if (Engine::Transform* fx = heroJumpObject->Find("FX_impact")) HeroHitFX = &fx->gameObject();
    if (Engine::Transform* fx = heroJumpObject->Find("FX_OnPickup")) HeroPickUpFX = &fx->gameObject();
    if (HeroFinishFXPrefab && *HeroFinishFXPrefab) {
        HeroFinishFX = &Instantiate(*HeroFinishFXPrefab, heroJumpObject);
        HeroFinishFX->transform().SetLocalPosition({0, 0, 0});
        // Stays off until FinishLevel switches it on.
        HeroFinishFX->SetActive(false);
    }
}

void GameController::Reject(const std::string& error) {
    Log::Error(error);
    // A handler, when set, replaces the scene change completely.
    if (OnRejected) {
        OnRejected(error);
        return;
    }
    auto scenes = Session::Instance().ScenesMap();
    Engine::SceneManager& manager = GetContext().Scenes();
    // The first registered scene wins: the content tool's when it is in use, then the menu, then
    // the start scene. If none is registered, the scene stays and only the log tells of the error.
    // Reject does not stop its caller, so callers return after it.
    if (settings && settings->IsContentTool && scenes && manager.IsRegistered(scenes->ContentToolScene))
        manager.LoadScene(scenes->ContentToolScene);
    else if (scenes && !scenes->MenuScene.empty() && manager.IsRegistered(scenes->MenuScene))
        manager.LoadScene(scenes->MenuScene);
    else if (scenes && !scenes->StartScene.empty() && manager.IsRegistered(scenes->StartScene))
        manager.LoadScene(scenes->StartScene);
}

void GameController::LoadTrack(const std::string& songId,
                               const std::function<void(const TrackData&)>& finished) {
    // Needs settings and dataSave to be filled, which Awake does before calling. The success
    // callback copies `finished`, so it does not depend on the caller's object.
    loader.LoadTrack(
        songId, *settings, *dataSave,
        [this, finished](const LoadedTrack& loaded) { Adopt(loaded, finished); },
        [this](const std::string& error) { Reject(error); });
}

void GameController::LoadUserTrack(const std::string& songId,
                                   const std::function<void(const TrackData&)>& finished) {
    loader.LoadUserTrack(
        songId, *dataSave, [this, finished](const LoadedTrack& loaded) { Adopt(loaded, finished); },
        [this](const std::string& error) { Reject(error); });
}

void GameController::Adopt(const LoadedTrack& loaded, const std::function<void(const TrackData&)>& finished) {
    // All fields are stored before `finished` runs, since the callbacks go on to read trackData,
    // trackIndex and the clip from this object.
    trackData = loaded.Track;
    trackIndex = loaded.TrackIndex;
    unlockReason = loaded.UnlockReason;
    trackClip = loaded.Clip;
    playTrackClip = loaded.PlayClip;
    TextTrackTitle = Tools::GetSongAuthorString(trackData.Name);
    finished(trackData);
}

void GameController::PrepareTrack(const std::function<void()>& done) {
    // The tempo divides in BeatSeconds and in the second-chance time, so zero must not get past
    // this point.
    if (trackData.BPM <= 0) {
        Reject("song " + SongId + " has no tempo");
        return;
    }
    auto loaded = [this, done] {
        // Written as a negated comparison so that a NaN length is refused along with zero and
        // negative ones.
        if (!soundEngine->HasClip() || !(soundEngine->GetAudioLength() > 0.0f)) {
            Reject("audio of song " + SongId + " did not load");
            return;
        }
        // Distance per second at normal pitch: a step of 10 at 120 BPM gives 20.
        speed = settings->PlatformStep * static_cast<float>(trackData.BPM) / kSecondsPerMinute;
        const float length = soundEngine->GetAudioLength();
        try {
            spawner->Prepare(trackData, length, speed);
        } catch (const std::exception& e) {
            Reject("level of song " + SongId + " not built: " + e.what());
            return;
        }
        // A distance, not seconds, in the same unit as CurrentPlaybackPosition: 180 s at speed 20
        // is 3600.
        session->CompleteAudioLength = length * speed;
        if (colorController != nullptr) colorController->Init(trackData.StartH, trackData.EndH);
        soundEngine->SetIsPerfectLine(true);
        if (colorController != nullptr) colorController->SetIsPerfect(true);
        // Set only once clip, speed and level are in place, because from here on Update and the
        // start signal act.
        isReady = true;
        done();
    };
    // A clip supplied by the loader is used directly; otherwise the sound engine loads by song id.
    // Either way the work above runs from its callback.
    if (playTrackClip && trackClip)
        soundEngine->LoadClip(trackClip, trackData.BPM, std::move(loaded));
    else
        soundEngine->Load(SongId, trackData.BPM, std::move(loaded));
}

void GameController::InitPosition() {
    const Engine::Vector3 p = heroTransform->Position();
    // Only the height is kept; the hero returns to the lane's start and centre.
    heroTransform->SetPosition({0, p.y, 0});
    heroJumpObject->SetLocalPosition(heroStartPosition);
}

void GameController::HandleSignal(const SignalStartGame& /*signal*/) {
    if (!isReady || isDying) return;
    // Also the way back after an accepted second chance: that handler leaves isDeath set, so the
    // hero waits on its tile until this signal clears the flag and the sound plays.
    isDeath = false;
    if (DebugStartTime > 0) {
        // The sound and the spawner's passed-block index are moved together so that both start
        // from the same time.
        soundEngine->SetTime(DebugStartTime);
        spawner->SetLastPassedBlockIndex(DebugStartTime);
    }
    soundEngine->Play();
    if (fxController != nullptr) fxController->TurnOnBackgroundEffects(trackIndex);
}

void GameController::Update() {
    if (!isReady) return;
    // Latched, not copied: once the sound has played, frames go on being handled after it stops,
    // so the end of the level can still be noticed.
    if (soundEngine->IsPlaying()) isWasPlaying = true;
    if (isDeath || isDying || !isWasPlaying) return;

    Engine::Context& context = GetContext();
    // Taken from the audio position rather than summed frame times, so that blocks stay in step
    // with what is heard.
    const float currentZ = DistanceAt(soundEngine->GetAudioPosition(), settings->PlatformStep, trackData.BPM);
    const bool newHop = spawner->CustomUpdate(currentZ, jumpBegin, jumpEnd, currentLevelBlock, isHoopsMode);
    const bool ended = spawner->UpdateBlockStates(currentZ, soundEngine->LoopCounter());

    const Engine::Vector3 root = heroTransform->Position();
    // Within a hop the hero glides by frame time: speed 20 at pitch 1 over 0.016 s adds 0.32. Each
    // new hop snaps it to the hop's start, which discards any drift from the audio.
    const float z =
        newHop ? jumpBegin
               : root.z + speed * soundEngine->Pitch() * static_cast<float>(context.GetTime().DeltaTime());
    heroTransform->SetPosition({root.x, 0, z});
    if (fxController != nullptr)
        fxController->SetFxState(isHoopsMode ? FXSceneState::HOOPS : FXSceneState::MOVE);

    // FinishLevel sets isDying, so the check below skips judging and jump height for this frame.
    if (ended && !isDying) FinishLevel();
    if (isDying || isDeath) return;

    // A block stays current over many frames; comparing it with the previous one judges it on
    // arrival only.
    if (currentLevelBlock && currentLevelBlock != previousLevelBlock) {
        context.Signals().Send(SignalBlockReached{currentLevelBlock->Position.z, currentZ});
        CheckCollision(root.x, currentLevelBlock);
    }
    // Stored before the death check, so a fatal block also counts as handled.
    previousLevelBlock = currentLevelBlock;
    if (isDying || isDeath) return;

    if (jumpEnd == jumpBegin) return;  // a hop of no length has no height
    // The curve is read at the fraction of the hop covered: from 40 to 50, a hero at 42.5 reads it
    // at 0.25. In hoop sections the result is scaled by the flight height.
    float h = settings->JumpCurve.Evaluate((z - jumpBegin) / (jumpEnd - jumpBegin));
    // A NaN height would end up in the hero's position, so the last height is kept.
    if (std::isnan(h)) return;
    if (isHoopsMode) h *= settings->TubeFlyHeight;
    Engine::Vector3 local = heroJumpObject->LocalPosition();
    local.y = h;
    heroJumpObject->SetLocalPosition(local);

    session->CurrentPlaybackPosition = currentZ;
    // Sent every FrameSkipRate-th frame; the test for above 0 also keeps the modulo from dividing
    // by zero.
    if (FrameSkipRate > 0 && context.GetTime().FrameCount() % FrameSkipRate == 0)
        context.Signals().Send(SignalLevelProgression{0.0f});
}

void GameController::PulseFieldOfView() {
    if (!GetFieldOfView || !SetFieldOfView) return;
    // The resting view is read only while no pulse runs. Read in mid-dip, say at 59.4 instead of
    // 60, it would become the new rest, and the view would narrow with each quickly following orb.
    if (!fieldOfViewPulse.IsActive()) restFieldOfView = GetFieldOfView();
    // The old pulse must stop before the new one starts, or both would write the field of view.
    fieldOfViewPulse.Kill();
    Engine::TweenManager& tweens = GetContext().Tweens();
    fieldOfViewPulse =
        tweens.Sequence()
            .Append(tweens.Float(GetFieldOfView, SetFieldOfView, restFieldOfView - kOrbPulseDegrees,
                                 kOrbPulseSeconds))
            .Append(tweens.Float(GetFieldOfView, SetFieldOfView, restFieldOfView, kOrbPulseSeconds))
            .SetTarget(&gameObject());
}

void GameController::CheckCollision(float heroX, const LevelBlockPtr& block) {
    // A block without a view is not judged at all, so score and multiplier stay as they were.
    auto view = spawner->LevelBlocksTransformsMap.find(block.get());
    if (view == spawner->LevelBlocksTransformsMap.end() || view->second == nullptr) {
        Log::Warning("strange situation with collision");
        return;
    }
    Engine::Context& context = GetContext();
    Engine::GameObject& viewObject = view->second->gameObject();
    // Only FAKE blocks are looked up; for other types the end iterator makes decoyShown false.
    auto decoy = block->Type == BlockType::FAKE ? spawner->FakeBlocksTransformsMap.find(block.get())
                                                : spawner->FakeBlocksTransformsMap.end();
    const bool decoyShown = decoy != spawner->FakeBlocksTransformsMap.end() && decoy->second != nullptr;
    const Judgement judged =
        JudgeBlock(heroX, *block, decoyShown, JudgeRules{settings->PlatformSize, PlatformCenterSize});

    // Pick-ups neither score nor kill, but a passed one still resets the multiplier through
    // CountJudgement.
    if (!IsTileType(block->Type)) {
        if (judged.verdict == Verdict::COLLECTED) Collect(viewObject);
    } else {
        auto* tile = viewObject.GetComponent<TileScript>();
        // Follows the real tile, not the verdict, so the tile reacts even when a decoy catches the
        // hero.
        if (judged.overTile) {
            if (tile != nullptr) tile->OnTap();
            Restart(HeroHitFX);
        }
        // The decoy drops in god mode too; only the death below is held back.
        if (judged.verdict == Verdict::DECOY)
            context.Tweens().LocalMoveY(*decoy->second, DownDeathPosition, BeatSeconds() * kFallBeats);
        if (judged.Falls() && !IsGodMode) Death();
        if (judged.perfect && tile != nullptr) tile->OnPerfect();
        // Uses the multiplier from before this landing, as CountJudgement runs afterwards: at 2
        // the tile brings 20 points. A tile that kills scores as well. The cast makes the product
        // 64-bit.
        session->Score += static_cast<int64_t>(session->Multiplier) * kScorePerTile;
    }
    CountJudgement(judged.perfect);
}

void GameController::Collect(Engine::GameObject& view) {
    Engine::Context& context = GetContext();
    ++session->CollectedOrbsCount;
    Restart(HeroPickUpFX);
    PulseFieldOfView();
    context.Signals().Send(SignalCollectable{BlockType::ORB});
    context.Signals().Send(SignalOnTube{TubeEventType::COLLECT});
    // A view without this component still counts as collected; it is just not hidden.
    if (auto* collectable = view.GetComponent<DataCollectable>()) collectable->OnDeath();
}

void GameController::CountJudgement(bool perfect) {
    if (colorController != nullptr) colorController->SetIsPerfect(perfect);
    soundEngine->SetIsPerfectLine(perfect);

    const int32_t oldMultiplier = session->Multiplier;
    if (perfect) {
        // Perfect beats count only in the first pass through the song, so loops do not add to
        // them.
        if (soundEngine->LoopCounter() == 0) ++session->PerfectBeatCount;
        ++multiplierScoreCounter;
        const int32_t step = settings->MultiplierStep;
        // Integer division of the current streak: with a step of 5, 4 perfect results give max(1,
        // 0) = 1 and 10 give 2. A step of 0 or less keeps the multiplier at 1.
        session->Multiplier = std::max(1, step > 0 ? multiplierScoreCounter / step : 0);
    } else {
        // One imperfect result ends the streak, so the climb starts again from nothing.
        multiplierScoreCounter = 0;
        session->Multiplier = 1;
    }
    Engine::Context& context = GetContext();
    context.Signals().Send(SignalPerfectLine{perfect, session->Multiplier});
    context.Signals().Send(SignalAddScore{session->Multiplier != oldMultiplier});
    if (fxController != nullptr) fxController->SetPerfectFactor(static_cast<float>(session->Multiplier));
}

void GameController::Death() {
    const BlockType type = currentLevelBlock ? currentLevelBlock->Type : BlockType::PLATFORM;
    deathChallenge = std::string(BlockTypeName(type));
    soundEngine->Stop(kStopFadeSeconds);
    // Stops Update from moving or judging the hero and blocks a new start while the tweens below
    // carry out the fall.
    isDying = true;

    Engine::TweenManager& tweens = GetContext().Tweens();
    const float beat = BeatSeconds();
    // The pitch divides below, so a value of 0 or less is replaced by 1.
    const float pitch = soundEngine->Pitch() > 0 ? soundEngine->Pitch() : 1.0f;
    Engine::Vector3 target = heroTransform->Position();
    target.z += settings->PlatformStep;
    // The glide follows the pitch, the drop does not: at 120 BPM and pitch 1.25 the glide takes
    // 0.5 x 2 / 1.25 = 0.8 s and the drop 1 s.
    tweens.Move(*heroTransform, target, beat * kFallBeats / pitch)
        .SetEase(Engine::Ease::Linear)
        .SetTarget(&gameObject());
    deathTween = tweens.LocalMoveY(*heroJumpObject, DownDeathPosition, beat * kFallBeats)
                     .SetEase(Engine::Ease::OutQuad)
                     .SetTarget(&gameObject())
                     .OnComplete([this] {
                         // The run's state changes only when the drop is complete. Without a life
                         // left the run ends here; otherwise one life is spent and the answer to
                         // the offer decides.
                         isDeath = true;
                         isDying = false;
                         if (LifeCount <= 0) {
                             DeathContinue();
                             Log::Info("death continue");
                         } else {
                             --LifeCount;
                             secondChanceOpen = true;  // before the ask: an answer may come at once
                             GetContext().Signals().Send(SignalSecondChance(SignalSecondChance::CODE_ASK));
                         }
                         // Sent for each fall, including one followed by a second-chance offer.
                         SendEndLevelAnalytics();
                     });
}

void GameController::HandleSignal(const SignalSecondChance& signal) {
    // Lets only answers through; the CODE_ASK that this controller sends is dropped here.
    if (signal.Code != SignalSecondChance::CODE_CANCEL && signal.Code != SignalSecondChance::CODE_CONTINUE)
        return;
    // One answer per offer: a second or late one would end the run twice or revive the hero.
    if (!secondChanceOpen) {
        Log::Warning("second chance answer " + std::to_string(signal.Code) + " ignored: none is open");
        return;
    }
    // Closed before acting, so an answer arriving while this one is handled is ignored.
    secondChanceOpen = false;
    if (signal.Code == SignalSecondChance::CODE_CANCEL) {
        Log::Info("Second Chance Cancel");
        DeathContinue();
        return;
    }
    spawner->LastPassedTile(currentLevelBlock);
    if (!currentLevelBlock) return;
    // The hero is set down at x = 0, so the tile is moved to the lane's centre to lie under it.
    currentLevelBlock->Position.x = 0;
    // Without its decoy the block is judged as a plain tile from now on.
    if (currentLevelBlock->Type == BlockType::FAKE) spawner->RemoveFakeBlock(currentLevelBlock);
    // Undoes the drop, which left the body at DownDeathPosition.
    heroJumpObject->SetLocalPosition({0, 0, 0});
    heroTransform->SetPosition({0, 0, currentLevelBlock->Position.z});
    // The reverse of DistanceAt: 60 units with a step of 10 at 120 BPM give 60 x 60 / 1200 = 3 s.
    // The sound must restart at the tile, as the audio position decides the hero's distance.
    const float time = currentLevelBlock->Position.z * kSecondsPerMinute /
                       (settings->PlatformStep * static_cast<float>(trackData.BPM));
    soundEngine->SetAudioPosition(time);
    Log::Info("setting maintheme time: " + std::to_string(time));
    Log::Info("maintheme time: " + std::to_string(soundEngine->GetAudioPosition()));
    // Only the block's record was moved so far; its view has to follow.
    auto view = spawner->LevelBlocksTransformsMap.find(currentLevelBlock.get());
    if (view != spawner->LevelBlocksTransformsMap.end() && view->second != nullptr)
        view->second->SetPosition(currentLevelBlock->Position);
}

void GameController::FinishLevel() {
    Engine::Context& context = GetContext();
    // Set first, so that the rest of this frame's Update and the following ones leave the hero to
    // the tweens.
    isDying = true;
    deathChallenge = "finish_level";
    soundEngine->Stop(kStopFadeSeconds);
    context.Signals().Send(SignalLevelProgression{100.0f});
    if (HeroFinishFX != nullptr) HeroFinishFX->SetActive(true);

    Engine::TweenManager& tweens = context.Tweens();
    const float pitch = soundEngine->Pitch() > 0 ? soundEngine->Pitch() : 1.0f;
    // Shared by the rise and the glide so that they end together: at 120 BPM and pitch 1 it is 0.5
    // x 2 x 3 x 0.66 = 1.98 s.
    const float d = BeatSeconds() * kFallBeats / pitch * kFinishSteps * kFinishGlide;
    tweens.Scale(*heroJumpObject, 0.0f, kFinishShrinkSeconds)
        .SetEase(Engine::Ease::InSine)
        .SetTarget(&gameObject());
    tweens.LocalMoveY(*heroJumpObject, settings->TubeFlyHeight * kFinishRise, d)
        .SetEase(Engine::Ease::OutSine)
        .SetTarget(&gameObject());
    Engine::Vector3 target = heroTransform->Position();
    target.z += settings->PlatformStep * kFinishSteps;
    tweens.Move(*heroTransform, target, d).SetEase(Engine::Ease::OutQuad).SetTarget(&gameObject());
    // The delay is longer than the 3 s shrink, so the hero has vanished before the run ends.
    tweens
        .DelayedCall(kFinishSeconds,
                     [this] {
                         isDeath = true;
                         isDying = false;
                         // The session is marked first because both the analytics and the ender
                         // are handed it next.
                         session->FinishLevel();
                         SendEndLevelAnalytics();
                         DeathContinue();
                     })
        .SetTarget(&gameObject());
}

bool GameController::IsTutorialSong() const {
    // A player's own track is never a tutorial, whatever its data says.
    return !TrackSave::IsUserTrack(SongId) && trackData.IsTutorial;
}

RunFacts GameController::Facts() const {
    RunFacts run;
    run.SongId = SongId;
    // Points at this controller's member, so the facts must not outlive the controller.
    run.Track = &trackData;
    run.TrackIndex = trackIndex;
    run.UnlockReason = unlockReason;
    run.DeathChallenge = deathChallenge;
    // Whole seconds, cut off rather than rounded: 59.9 becomes 59.
    run.Playtime = static_cast<int32_t>(GetContext().GetTime().GameTime() - sceneLoadedAt);
    run.IsTutorialSong = IsTutorialSong();
    return run;
}

RunStores GameController::Stores() const {
    // Dereferences settings and session, so it must not be called before Awake has set them.
    return RunStores{*settings, *session, dataSave};
}

void GameController::DeathContinue() {
    // Game over is passed as a callback, which leaves the moment of sending it to the ender.
    ender.EndRun(Facts(), Stores(), [this] { SendGameOver(); });
}

void GameController::SendGameOver() {
    GetContext().Signals().Send(SignalGame{GameState::GAMEOVER});
}

int32_t GameController::SaveResult() {
    return ender.SaveResult(Facts(), Stores());
}

void GameController::SendEndLevelAnalytics() {
    ender.SendEndLevelAnalytics(Facts(), *session);
}

bool GameController::CanPause() const {
    // Refused during a fall, a finish or an open offer, when the sound has been stopped and there
    // is no running play to hold.
    return isReady && isWasPlaying && !isDeath && !isDying && !secondChanceOpen && !paused &&
           soundEngine != nullptr && soundEngine->IsPlaying();
}

bool GameController::Pause() {
    // Returning early keeps a second call from storing the paused scale of 0 as the one to
    // restore.
    if (paused) return true;
    if (!CanPause()) return false;
    paused = true;
    Engine::Time& time = GetContext().GetTime();
    timeScaleBeforePause = time.TimeScale();
    // Both clocks have to stop: the frame time moves the hero within a hop, and the audio position
    // drives the blocks.
    time.SetTimeScale(0.0);
    soundEngine->Pause();
    Log::Info("Pause at " + std::to_string(soundEngine->GetAudioPosition()));
    return true;
}

void GameController::Resume() {
    if (!paused) return;
    paused = false;
    soundEngine->Resume();
    // Restores the scale found at the pause, which need not be 1.
    GetContext().GetTime().SetTimeScale(timeScaleBeforePause);
    Log::Info("Resume at " + std::to_string(soundEngine->GetAudioPosition()));
}

void GameController::OnClickGodMode() {
    const bool wasOn = IsGodMode;
    IsGodMode = !IsGodMode;
    // Names the next action: after switching on, the button offers OFF.
    ButtonTextGodMode = std::string("GM\n") + (wasOn ? "ON" : "OFF");
}

void GameController::SaveToDisk() {
    // Settings are missing if Awake has not run, and then there is nothing to save with.
    if (settings) RunEnder::SaveToDisk(*settings, dataSave);
}

void GameController::OnDisable() {
    ReceiverComponentOf::OnDisable();
    // The time scale belongs to the context, so leaving while paused would otherwise keep the
    // whole game at scale 0.
    if (paused) {
        paused = false;
        GetContext().GetTime().SetTimeScale(timeScaleBeforePause);
    }
    // The fall and finish tweens carry callbacks that use this controller; killing them keeps a
    // late one from ending the run after it is disabled.
    GetContext().Tweens().KillTarget(&gameObject());
    SaveToDisk();
}

}  // namespace Lumenrun
