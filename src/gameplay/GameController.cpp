#include "gameplay/GameController.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "content/AudioResourcesManager.hpp"
#include "core/CatalogueLoading.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "gameplay/DataCollectable.hpp"
#include "gameplay/LevelGenerator.hpp"
#include "gameplay/MapReader.hpp"
#include "gameplay/TileScript.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/net/WebRequest.hpp"
#include "save/DataSaver.hpp"
#include "services/Advertising.hpp"
#include "services/AnalyticsHelper.hpp"

namespace Lumenrun {

using Common::Tools;
using Engine::Log;
using GameTools::AnalyticsHelper;
using GameTools::MapReader;

namespace {

constexpr float kOrbReach = 0.7f;
constexpr float kOneThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

void Restart(Engine::GameObject* fx) {
    if (fx == nullptr) return;
    fx->SetActive(false);
    fx->SetActive(true);
}

}  // namespace

float GameController::DistanceAt(float audioPosition, float platformStep, int32_t bpm) {
    return audioPosition * platformStep * static_cast<float>(bpm) / 60.0f;
}

int32_t GameController::StarsFor(float progress01) {
    if (progress01 >= 1.0f) return 3;
    if (progress01 >= kTwoThirds) return 2;
    if (progress01 >= kOneThird) return 1;
    return 0;
}

std::string GameController::UnlockReasonFor(const std::optional<Price>& price) {
    if (!price) return "Default";
    switch (price->PriceType) {
        case Price::Type::ADS:
            return "Ads";
        case Price::Type::ORBS:
            return "Currency - Soft";
        case Price::Type::SCORE:
            return price->Value != 0 ? "Progression" : "Default";
    }
    return "Default";
}

std::string GameController::UserTrackName(const std::string& audioFilePath) {
    const std::string file = std::filesystem::path(audioFilePath).filename().string();
    return file.substr(0, file.find('.'));
}

void GameController::Awake() {
    Engine::Context& context = GetContext();
    settings = Common::InstanceBox::Get<GameSettings>();
    if (!settings) {
        settings = std::make_shared<GameSettings>();
        Common::InstanceBox::Add(settings);
    }
    context.Prefs().SetString("lastLoadedScene", context.ActiveSceneName());
    context.GetTime().SetKeepScreenAwake(true);
    context.GetTime().SetTargetFrameRate(settings->TargetFrameRate);
    sceneLoadedAt = context.GetTime().GameTime();

    session = Common::InstanceBox::Get<DataGameSession>();
    if (!session) {
        session = std::make_shared<DataGameSession>();
        Common::InstanceBox::Add(session);
    }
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

    if (spawner == nullptr || heroTransform == nullptr || soundEngine == nullptr) {
        Reject("the play scene is missing its block track, hero or sound engine");
        return;
    }
    LoadSkin();

    Session& shared = Session::Instance();
    if (shared.SelectedSongId.empty())
        shared.SelectedSongId = SongId;
    else
        SongId = shared.SelectedSongId;

    if (settings->IsContentTool) {
        IsGodMode = false;
        ButtonGodModeVisible = true;
        ButtonTextGodMode = "GM\nON";
        LifeCount = 0;
        Reject("content-tool songs cannot be played in this build");
        return;
    }
    ButtonGodModeVisible = false;
    Log::Info("Current SongId: " + SongId);
    LoadTrack(SongId, [this](const TrackData& loaded) {
        if (fxController != nullptr) fxController->TurnOnBackground(trackIndex);
        Log::Info("track index : " + std::to_string(trackIndex));
        trackData = loaded;
        PrepareTrack([this] { InitPosition(); });
    });
}

void GameController::LoadSkin() {
    const int32_t index = dataSave ? dataSave->SkinIndex : 0;
    std::shared_ptr<const Engine::Template> skin;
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
    heroStartPosition = heroJumpObject->LocalPosition();
    if (Engine::Transform* fx = heroJumpObject->Find("FX_impact")) HeroHitFX = &fx->gameObject();
    if (Engine::Transform* fx = heroJumpObject->Find("FX_OnPickup")) HeroPickUpFX = &fx->gameObject();
    if (HeroFinishFXPrefab && *HeroFinishFXPrefab) {
        HeroFinishFX = &Instantiate(*HeroFinishFXPrefab, heroJumpObject);
        HeroFinishFX->transform().SetLocalPosition({0, 0, 0});
        HeroFinishFX->SetActive(false);
    }
}

void GameController::Reject(const std::string& error) {
    Log::Error(error);
    if (OnRejected) {
        OnRejected(error);
        return;
    }
    auto scenes = Session::Instance().ScenesMap();
    Engine::SceneManager& manager = GetContext().Scenes();
    if (scenes && !scenes->MenuScene.empty() && manager.IsRegistered(scenes->MenuScene))
        manager.LoadScene(scenes->MenuScene);
    else if (scenes && !scenes->StartScene.empty() && manager.IsRegistered(scenes->StartScene))
        manager.LoadScene(scenes->StartScene);
}

void GameController::LoadTrack(const std::string& songId,
                               const std::function<void(const TrackData&)>& finished) {
    if (TrackSave::IsUserTrack(songId)) {
        LoadUserTrack(songId, finished);
        return;
    }
    Engine::Context& context = GetContext();
    try {
        const ContentPack& content = settings->GetContent(false, CatalogueSource::For(context));
        int32_t index = -1;
        trackData = content.GetBySongId(songId, index);
        trackIndex = index;
    } catch (const std::exception& e) {
        Reject(std::string("song not playable: ") + e.what());
        return;
    }
    TextTrackTitle = Tools::GetSongAuthorString(trackData.Name);
    const std::optional<std::string> map =
        context.Assets().LoadText(MapReader::kMapsFolder + trackData.MapCSVAssetName);
    Log::Info("map csv asset name: " + trackData.MapCSVAssetName);
    if (trackData.MapCSVAssetName.empty() || !map) {
        Reject("note map not found for song " + songId + ": Maps/" + trackData.MapCSVAssetName);
        return;
    }
    unlockReason = UnlockReasonFor(trackData.Price);
    AnalyticsHelper::EventSongStart(trackData.Name, songId, trackIndex, unlockReason);
    try {
        trackData.NotesData = MapReader::ReadMap(*map);
    } catch (const std::exception& e) {
        Reject("note map of song " + songId + " does not read: " + e.what());
        return;
    }
    if (trackData.NotesData.empty()) {
        Reject("note map of song " + songId + " has no notes");
        return;
    }
    if (!trackData.MainThemAssetName.empty()) {
        finished(trackData);
        return;
    }
    // A downloaded song: its audio is the cached file the save record names.
    const ContentTrackSave& record = dataSave->GetContentTrackSave(songId);
    if (!record.FilePath || !Tools::IsTrackLoaded(*record.FilePath)) {
        Reject("audio of song " + songId + " is not downloaded");
        return;
    }
    finished(trackData);
}

void GameController::LoadUserTrack(const std::string& songId,
                                   const std::function<void(const TrackData&)>& finished) {
    const UserTrackSave* record = nullptr;
    try {
        record = &dataSave->GetUserTrackSave(songId);
    } catch (const std::out_of_range& e) {
        Reject(std::string("own track not playable: ") + e.what());
        return;
    }
    if (!record->AudioFilePath || record->AudioFilePath->empty()) {
        Reject("own track " + songId + " has no audio file");
        return;
    }
    if (record->BPM <= 0) {
        Reject("own track " + songId + " has no tempo (" + std::to_string(record->BPM) + ")");
        return;
    }
    trackData = TrackData{};
    trackData.SongId = songId;
    trackData.Name = UserTrackName(*record->AudioFilePath);
    trackData.BPM = record->BPM;
    trackData.StartH = 320;
    trackData.EndH = 300;
    TextTrackTitle = Tools::GetSongAuthorString(trackData.Name);
    // The sound engine opens the same file again for playback; the clips stream, so each load
    // reads the file and its header, not the decoded song.
    trackClip.reset();
    const std::string url = AudioResourcesManager::FileUri(*record->AudioFilePath);
    if (!StartRoutine(LoadUserTrackClip(url, finished)))
        Reject("own track " + songId + " not loaded: the play object is not active");
}

Engine::Routine GameController::LoadUserTrackClip(std::string url,
                                                  std::function<void(const TrackData&)> finished) {
    const auto request = Engine::WebRequest::GetAudioClip(url, GetContext().MainThread());
    request->SendWebRequest();
    co_await request->Wait();
    if (!request->error().empty() || !request->audioClip()) {
        Reject("audio of own track " + trackData.SongId +
               " did not load: " + (request->error().empty() ? std::string("no clip") : request->error()));
        co_return;
    }
    trackClip = request->audioClip();
    trackIndex = -1;
    unlockReason = "Default";
    AnalyticsHelper::EventSongStart(trackData.Name, trackData.SongId, trackIndex, unlockReason);
    const float length = trackClip->length();
    trackData.NotesData = GameTools::LevelGenerator::GenerateNotesForUserTrack(trackData.BPM, length);
    if (trackData.NotesData.empty()) {
        Reject("own track " + trackData.SongId + " is too short for a note: " + std::to_string(length) +
               " s at tempo " + std::to_string(trackData.BPM));
        co_return;
    }
    finished(trackData);
}

void GameController::PrepareTrack(const std::function<void()>& done) {
    if (trackData.BPM <= 0) {
        Reject("song " + SongId + " has no tempo");
        return;
    }
    soundEngine->Load(SongId, trackData.BPM, [this, done] {
        if (!soundEngine->HasClip() || !(soundEngine->GetAudioLength() > 0.0f)) {
            Reject("audio of song " + SongId + " did not load");
            return;
        }
        speed = settings->PlatformStep * static_cast<float>(trackData.BPM) / 60.0f;
        const float length = soundEngine->GetAudioLength();
        try {
            spawner->Prepare(trackData, length, speed);
        } catch (const std::exception& e) {
            Reject("level of song " + SongId + " not built: " + e.what());
            return;
        }
        session->CompleteAudioLength = length * speed;
        if (colorController != nullptr) colorController->Init(trackData.StartH, trackData.EndH);
        soundEngine->SetIsPerfectLine(true);
        if (colorController != nullptr) colorController->SetIsPerfect(true);
        isReady = true;
        done();
    });
}

void GameController::InitPosition() {
    const Engine::Vector3 p = heroTransform->Position();
    heroTransform->SetPosition({0, p.y, 0});
    heroJumpObject->SetLocalPosition(heroStartPosition);
}

void GameController::HandleSignal(const SignalStartGame& /*signal*/) {
    if (!isReady || isDying) return;
    isDeath = false;
    if (DebugStartTime > 0) {
        soundEngine->SetTime(DebugStartTime);
        spawner->SetLastPassedBlockIndex(DebugStartTime);
    }
    soundEngine->Play();
    if (fxController != nullptr) fxController->TurnOnBackgroundEffects(trackIndex);
}

void GameController::Update() {
    if (!isReady) return;
    if (soundEngine->IsPlaying()) isWasPlaying = true;
    if (isDeath || isDying || !isWasPlaying) return;

    Engine::Context& context = GetContext();
    const float currentZ = DistanceAt(soundEngine->GetAudioPosition(), settings->PlatformStep, trackData.BPM);
    const bool newHop = spawner->CustomUpdate(currentZ, jumpBegin, jumpEnd, currentLevelBlock, isHoopsMode);
    const bool ended = spawner->UpdateBlockStates(currentZ, soundEngine->LoopCounter());

    const Engine::Vector3 root = heroTransform->Position();
    const float z =
        newHop ? jumpBegin
               : root.z + speed * soundEngine->Pitch() * static_cast<float>(context.GetTime().DeltaTime());
    heroTransform->SetPosition({root.x, 0, z});
    if (fxController != nullptr)
        fxController->SetFxState(isHoopsMode ? FXSceneState::HOOPS : FXSceneState::MOVE);

    if (ended && !isDying) FinishLevel();
    if (isDying || isDeath) return;

    if (currentLevelBlock && currentLevelBlock != previousLevelBlock)
        CheckCollision(root.x, currentLevelBlock);
    previousLevelBlock = currentLevelBlock;
    if (isDying || isDeath) return;

    if (jumpEnd == jumpBegin) return;  // a hop of no length has no height
    float h = settings->JumpCurve.Evaluate((z - jumpBegin) / (jumpEnd - jumpBegin));
    if (std::isnan(h)) return;
    if (isHoopsMode) h *= settings->TubeFlyHeight;
    Engine::Vector3 local = heroJumpObject->LocalPosition();
    local.y = h;
    heroJumpObject->SetLocalPosition(local);

    session->CurrentPlaybackPosition = currentZ;
    if (FrameSkipRate > 0 && context.GetTime().FrameCount() % FrameSkipRate == 0)
        context.Signals().Send(SignalLevelProgression{0.0f});
}

void GameController::CheckCollision(float heroX, const LevelBlockPtr& block) {
    auto view = spawner->LevelBlocksTransformsMap.find(block.get());
    if (view == spawner->LevelBlocksTransformsMap.end() || view->second == nullptr) {
        Log::Warning("strange situation with collision");
        return;
    }
    Engine::Context& context = GetContext();
    Engine::GameObject& viewObject = view->second->gameObject();
    bool perfect = false;

    if (block->Type == BlockType::ORB || block->Type == BlockType::HOOP) {
        if (std::fabs(heroX - block->Position.x) < kOrbReach) {
            perfect = true;
            ++session->CollectedOrbsCount;
            Restart(HeroPickUpFX);
            if (GetFieldOfView && SetFieldOfView) {
                Engine::TweenManager& tweens = context.Tweens();
                context.Tweens()
                    .Sequence()
                    .Append(tweens.Float(GetFieldOfView, SetFieldOfView, 59.0f, 0.2))
                    .Append(tweens.Float(GetFieldOfView, SetFieldOfView, 60.0f, 0.2))
                    .SetTarget(&gameObject());
            }
            context.Signals().Send(SignalCollectable{BlockType::ORB});
            context.Signals().Send(SignalOnTube{TubeEventType::COLLECT});
            if (auto* collectable = viewObject.GetComponent<DataCollectable>()) collectable->OnDeath();
        }
    } else {
        const float halfWidth = block->Scale * settings->PlatformSize * 0.5f;
        const float d = std::fabs(heroX - block->Position.x) - halfWidth;
        auto* tile = viewObject.GetComponent<TileScript>();
        if (d < 0) {
            if (tile != nullptr) tile->OnTap();
            Restart(HeroHitFX);
        }
        const float beat = 60.0f / static_cast<float>(trackData.BPM);
        auto decoy = block->Type == BlockType::FAKE ? spawner->FakeBlocksTransformsMap.find(block.get())
                                                    : spawner->FakeBlocksTransformsMap.end();
        if (decoy != spawner->FakeBlocksTransformsMap.end() && decoy->second != nullptr &&
            std::fabs(heroX - block->StartPosition.x) - halfWidth < 0) {
            context.Tweens().LocalMoveY(*decoy->second, DownDeathPosition, beat * 2.0f);
            if (!IsGodMode) Death();
        } else if (d >= 0 && !IsGodMode) {
            Death();
        }
        if (d < -PlatformCenterSize) {
            perfect = true;
            if (tile != nullptr) tile->OnPerfect();
        }
        session->Score += static_cast<int64_t>(session->Multiplier) * 10;
    }

    if (colorController != nullptr) colorController->SetIsPerfect(perfect);
    soundEngine->SetIsPerfectLine(perfect);

    const int32_t oldMultiplier = session->Multiplier;
    if (perfect) {
        if (soundEngine->LoopCounter() == 0) ++session->PerfectBeatCount;
        ++multiplierScoreCounter;
        const int32_t step = settings->MultiplierStep;
        session->Multiplier = std::max(1, step > 0 ? multiplierScoreCounter / step : 0);
    } else {
        multiplierScoreCounter = 0;
        session->Multiplier = 1;
    }
    context.Signals().Send(SignalPerfectLine{perfect, session->Multiplier});
    context.Signals().Send(SignalAddScore{session->Multiplier != oldMultiplier});
    if (fxController != nullptr) fxController->SetPerfectFactor(static_cast<float>(session->Multiplier));
}

void GameController::Death() {
    const BlockType type = currentLevelBlock ? currentLevelBlock->Type : BlockType::PLATFORM;
    deathChallenge = std::string(BlockTypeName(type));
    soundEngine->Stop(1.0f);
    isDying = true;

    Engine::TweenManager& tweens = GetContext().Tweens();
    const float beat = 60.0f / static_cast<float>(trackData.BPM);
    const float pitch = soundEngine->Pitch() > 0 ? soundEngine->Pitch() : 1.0f;
    Engine::Vector3 target = heroTransform->Position();
    target.z += settings->PlatformStep;
    tweens.Move(*heroTransform, target, beat * 2.0f / pitch)
        .SetEase(Engine::Ease::Linear)
        .SetTarget(&gameObject());
    deathTween = tweens.LocalMoveY(*heroJumpObject, DownDeathPosition, beat * 2.0f)
                     .SetEase(Engine::Ease::OutQuad)
                     .SetTarget(&gameObject())
                     .OnComplete([this] {
                         isDeath = true;
                         isDying = false;
                         if (LifeCount <= 0) {
                             DeathContinue();
                             Log::Info("death continue");
                         } else {
                             --LifeCount;
                             GetContext().Signals().Send(SignalSecondChance(SignalSecondChance::CODE_ASK));
                         }
                         SendEndLevelAnalytics();
                     });
}

void GameController::HandleSignal(const SignalSecondChance& signal) {
    if (signal.Code == SignalSecondChance::CODE_CANCEL) {
        Log::Info("Second Chance Cancel");
        DeathContinue();
        return;
    }
    if (signal.Code != SignalSecondChance::CODE_CONTINUE || !isReady) return;
    spawner->LastPassedTile(currentLevelBlock);
    if (!currentLevelBlock) return;
    currentLevelBlock->Position.x = 0;
    if (currentLevelBlock->Type == BlockType::FAKE) spawner->RemoveFakeBlock(currentLevelBlock);
    heroJumpObject->SetLocalPosition({0, 0, 0});
    heroTransform->SetPosition({0, 0, currentLevelBlock->Position.z});
    const float time =
        currentLevelBlock->Position.z * 60.0f / (settings->PlatformStep * static_cast<float>(trackData.BPM));
    soundEngine->SetAudioPosition(time);
    Log::Info("setting maintheme time: " + std::to_string(time));
    Log::Info("maintheme time: " + std::to_string(soundEngine->GetAudioPosition()));
    auto view = spawner->LevelBlocksTransformsMap.find(currentLevelBlock.get());
    if (view != spawner->LevelBlocksTransformsMap.end() && view->second != nullptr)
        view->second->SetPosition(currentLevelBlock->Position);
}

void GameController::FinishLevel() {
    Engine::Context& context = GetContext();
    isDying = true;
    deathChallenge = "finish_level";
    soundEngine->Stop(1.0f);
    context.Signals().Send(SignalLevelProgression{100.0f});
    if (HeroFinishFX != nullptr) HeroFinishFX->SetActive(true);

    Engine::TweenManager& tweens = context.Tweens();
    const float pitch = soundEngine->Pitch() > 0 ? soundEngine->Pitch() : 1.0f;
    const float d = (60.0f / static_cast<float>(trackData.BPM)) * 2.0f / pitch * 3.0f * 0.66f;
    tweens.Scale(*heroJumpObject, 0.0f, 3.0).SetEase(Engine::Ease::InSine).SetTarget(&gameObject());
    tweens.LocalMoveY(*heroJumpObject, settings->TubeFlyHeight * 1.8f, d)
        .SetEase(Engine::Ease::OutSine)
        .SetTarget(&gameObject());
    Engine::Vector3 target = heroTransform->Position();
    target.z += settings->PlatformStep * 3.0f;
    tweens.Move(*heroTransform, target, d).SetEase(Engine::Ease::OutQuad).SetTarget(&gameObject());
    tweens
        .DelayedCall(3.6,
                     [this] {
                         isDeath = true;
                         isDying = false;
                         session->FinishLevel();
                         SendEndLevelAnalytics();
                         DeathContinue();
                     })
        .SetTarget(&gameObject());
}

bool GameController::IsTutorialSong() const {
    return !TrackSave::IsUserTrack(SongId) && trackData.IsTutorial;
}

void GameController::DeathContinue() {
    const int32_t stars = SaveResult();
    Session& shared = Session::Instance();
    shared.AskForReviewCondition = (TrackSave::IsUserTrack(SongId) || IsTutorialSong()) ? false : stars > 1;
    if (!IsTutorialSong()) {
        ++shared.GamesCounter;
        if (shared.GamesCounter >= shared.GamesBetweenInterstitialAds && !settings->IsContentTool) {
            shared.GamesCounter = 0;
            Log::Info("show interstitial");
            Engine::Context& context = GetContext();
            Advertising::ShowInterstitial(
                context,
                [this] {
                    Log::Info("show interstitial success");
                    const double wait = 2.0 * GetContext().GetTime().DeltaTime();
                    GetContext()
                        .Tweens()
                        .DelayedCall(wait, [this] { SendGameOver(); })
                        .SetTarget(&gameObject());
                },
                [this] {
                    Log::Info("show interstitial fail");
                    SendGameOver();
                });
            return;
        }
    }
    SendGameOver();
}

void GameController::SendGameOver() {
    GetContext().Signals().Send(SignalGame{GameState::GAMEOVER});
}

int32_t GameController::SaveResult() {
    const bool userTrack = TrackSave::IsUserTrack(SongId);
    TrackSave& record = userTrack ? static_cast<TrackSave&>(dataSave->GetUserTrackSave(SongId))
                                  : static_cast<TrackSave&>(dataSave->GetContentTrackSave(SongId));
    const float p = Tools::Percent01(session->CurrentPlaybackPosition, session->CompleteAudioLength);
    const int32_t stars = StarsFor(p);
    record.Score = std::max(record.Score, session->Score);
    record.StarsCount = std::max(record.StarsCount, stars);
    if (record.StarsCount >= 1) AnalyticsHelper::EventLevelUp(trackIndex);

    dataSave->Orbs += session->CollectedOrbsCount;
    AnalyticsHelper::EventIncomeOrbs("game", session->CollectedOrbsCount);
    SaveToDisk();

    Session& shared = Session::Instance();
    shared.LastKnownScore = session->Score;
    shared.LastKnownTrackName = trackData.Name;

    GameTools::AnalyticsData report = BuildAnalytics();
    session->LastKnownAnalyticsData = report;
    AnalyticsHelper::EventSongResult(report.TrackName, report.SongId, report.LevelIndex, report.UnlockReason,
                                     report.LevelProgress, report.LevelScore, report.Playtime,
                                     report.CollectCurrency);
    AnalyticsHelper::EventSongEnd(trackData.Name, report.SongId, trackIndex, unlockReason);
    return stars;
}

GameTools::AnalyticsData GameController::BuildAnalytics() const {
    const bool userTrack = TrackSave::IsUserTrack(SongId);
    GameTools::AnalyticsData report;
    report.TrackName = trackData.Name;
    report.SongId = userTrack ? "-1" : SongId;
    report.LevelIndex = trackIndex;
    report.IsUserTrack = userTrack ? 1 : 0;
    report.UnlockReason = unlockReason;
    report.LevelProgress = static_cast<int32_t>(
        Tools::Percent(session->CurrentPlaybackPosition, session->CompleteAudioLength) * 100.0f);
    report.LevelScore = static_cast<int32_t>(std::clamp<int64_t>(session->Score, 0, INT32_MAX));
    report.Playtime = static_cast<int32_t>(GetContext().GetTime().GameTime() - sceneLoadedAt);
    report.CollectCurrency = session->CollectedOrbsCount;
    report.DeathChallenge = deathChallenge;
    return report;
}

void GameController::SendEndLevelAnalytics() {
    const GameTools::AnalyticsData report = BuildAnalytics();
    Log::Info("Death: " + deathChallenge);
    AnalyticsHelper::EventSongFail(report.TrackName, report.SongId, report.LevelIndex, report.UnlockReason,
                                   report.LevelProgress, report.LevelScore, report.Playtime,
                                   report.CollectCurrency, deathChallenge, "");
}

void GameController::OnClickGodMode() {
    const bool wasOn = IsGodMode;
    IsGodMode = !IsGodMode;
    ButtonTextGodMode = std::string("GM\n") + (wasOn ? "ON" : "OFF");
}

void GameController::SaveToDisk() {
    if (!dataSave || !settings) return;
    try {
        DataSaver::Instance().Save(settings->PathSaves, dataSave);
    } catch (const std::exception& e) {
        Log::Error(std::string("save data not written: ") + e.what());
    }
}

void GameController::OnDisable() {
    ReceiverComponentOf::OnDisable();
    GetContext().Tweens().KillTarget(&gameObject());
    SaveToDisk();
}

}  // namespace Lumenrun
