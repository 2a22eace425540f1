// The play scene's central component: loads the chosen song, has the block track build the level,
// then every frame turns the music's position into the hero's distance along the lane, judges
// each block the hero passes against its lateral position, keeps score and multiplier, ends the
// run by a fall or by finishing, offers a second chance, saves the result and reports it.
//
// A fall with a life left offers a second chance (`CODE_ASK`); `CODE_CANCEL` or `CODE_CONTINUE`
// is acted on only while that offer is open, once: any other answer is logged and ignored.
//
// It is the play loop between three parts: `TrackLoader` loads the song (catalogue, own track,
// content-tool song), `JudgeBlock` judges a block (a pure function), `RunEnder` ends the run
// (save, analytics, interstitials).
//
// The sound engine, colour and effects controllers are reached through PlayPorts; the hero root is
// the scene object tagged "Hero". A song that cannot be played (not in the catalogue, note map
// missing, audio not loaded; an own track without its save record, a readable audio file, a
// tempo or room for one note) is rejected before the level is built: the error is logged and
// `OnRejected` is called (default: back to the menu scene, or the start scene when no menu scene
// is registered).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/LevelBlock.hpp"
#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "core/TrackData.hpp"
#include "gameplay/KelSpawner.hpp"
#include "gameplay/PlayPorts.hpp"
#include "gameplay/RunEnder.hpp"
#include "gameplay/TrackLoader.hpp"
#include "platform/audio/AudioClip.hpp"
#include "platform/engine/Routine.hpp"
#include "platform/engine/Template.hpp"
#include "platform/engine/Tween.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun {

class GameController : public ReceiverComponentOf<SignalStartGame, SignalSecondChance> {
public:
    std::string SongId;
    bool IsShowTact = false;
    bool IsGodMode = false;
    float DebugStartTime = 0.0f;
    // The god-mode button's label text; the scene shows it in content-tool builds.
    std::string ButtonTextGodMode;
    bool ButtonGodModeVisible = false;
    // The song name shown in the scene.
    std::string TextTrackTitle;
    Engine::GameObject* HeroHitFX = nullptr;
    Engine::GameObject* HeroPickUpFX = nullptr;
    std::shared_ptr<const Engine::Template> HeroFinishFXPrefab;
    Engine::GameObject* HeroFinishFX = nullptr;
    float PlatformCenterSize = 0.5f;
    float DownDeathPosition = -10.0f;
    float CameraLongHopY = 0.0f;
    int32_t LifeCount = 1;
    int32_t FrameSkipRate = 20;

    // Wiring done by the scene before the component wakes.
    IPlaySound* soundEngine = nullptr;
    IPlayColors* colorController = nullptr;
    IPlayEffects* fxController = nullptr;
    // The camera's transform (height remembered at start) and field of view. A collected orb dips
    // the field of view by 1 degree over 0.2 s and back over 0.2 s, around the camera's own value
    // (pulses that overlap return to the value before the first).
    Engine::Transform* mainCamera = nullptr;
    std::function<float()> GetFieldOfView;
    std::function<void(float)> SetFieldOfView;
    // The hero template of a skin, by the skin's Prefab name; null for an unknown name.
    std::function<std::shared_ptr<const Engine::Template>(const std::string& prefab)> SkinTemplate;
    // Called with the error when the song cannot be played.
    std::function<void(const std::string& error)> OnRejected;

    // Play-state checks.
    bool IsDeath() const { return isDeath; }
    bool IsDying() const { return isDying; }
    bool IsWasPlaying() const { return isWasPlaying; }
    bool IsReady() const { return isReady; }
    bool IsSecondChanceOpen() const { return secondChanceOpen; }
    const std::string& DeathChallenge() const { return deathChallenge; }
    const TrackData& CurrentTrack() const { return trackData; }
    int32_t TrackIndex() const { return trackIndex; }
    const std::string& UnlockReason() const { return unlockReason; }
    float Speed() const { return speed; }
    Engine::Transform* HeroTransform() const { return heroTransform; }
    Engine::Transform* HeroJumpObject() const { return heroJumpObject; }
    std::shared_ptr<DataSave> SaveData() const { return dataSave; }
    std::shared_ptr<DataGameSession> GameSession() const { return session; }
    // The song's audio as this component loaded it (an own track's clip sets its notes).
    const Engine::AudioClipPtr& TrackClip() const { return trackClip; }

    // The hero's distance along the lane at `audioPosition` seconds of music.
    static float DistanceAt(float audioPosition, float platformStep, int32_t bpm);
    // Stars for the fraction of the level done.
    static int32_t StarsFor(float progress01);
    // The unlock reason reported to analytics for a price.
    static std::string UnlockReasonFor(const std::optional<Price>& price);
    // An own track's name: the file's last path component up to its first ".".
    static std::string UserTrackName(const std::string& audioFilePath);

    void LoadTrack(const std::string& songId, const std::function<void(const TrackData&)>& finished);
    // An own track: the song record from its save record, the clip from its file (on a later
    // frame), then one note per beat over the clip's length; `finished` gets the record.
    void LoadUserTrack(const std::string& songId, const std::function<void(const TrackData&)>& finished);
    void PrepareTrack(const std::function<void()>& done);
    void InitPosition();
    void CheckCollision(float heroX, const LevelBlockPtr& block);
    void Death();
    void FinishLevel();
    void DeathContinue();
    int32_t SaveResult();
    void SendEndLevelAnalytics();
    void OnClickGodMode();

    // Pause: the music and the game time stop (time scale 0) while the run is in play (music
    // playing, no fall, finish or second chance under way); `Resume` goes on from where the music
    // was heard. `Pause` answers whether the run is paused now. A paused controller that is
    // disabled (the scene left) gives the time scale back.
    bool CanPause() const;
    bool Pause();
    void Resume();
    bool IsPaused() const { return paused; }

    void HandleSignal(const SignalStartGame& signal) override;
    void HandleSignal(const SignalSecondChance& signal) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void LoadSkin();
    void Reject(const std::string& error);
    // Takes over a loaded song, then hands its record to `finished`.
    void Adopt(const LoadedTrack& loaded, const std::function<void(const TrackData&)>& finished);
    float BeatSeconds() const;
    void Collect(Engine::GameObject& view);
    // The perfect line, the multiplier and their signals after a judgement.
    void CountJudgement(bool perfect);
    void SaveToDisk();
    RunFacts Facts() const;
    RunStores Stores() const;
    void SendGameOver();
    bool IsTutorialSong() const;
    void PulseFieldOfView();

    std::shared_ptr<DataGameSession> session;
    std::shared_ptr<GameSettings> settings;
    std::shared_ptr<DataSave> dataSave;
    TrackData trackData;
    Engine::AudioClipPtr trackClip;
    // trackClip is the audio to play (a content-tool song).
    bool playTrackClip = false;
    KelSpawner* spawner = nullptr;
    Engine::Transform* heroTransform = nullptr;
    Engine::Transform* heroJumpObject = nullptr;
    bool isDeath = false;
    bool isDying = false;
    bool isWasPlaying = false;
    bool isReady = false;
    // A second chance has been offered and not yet answered.
    bool secondChanceOpen = false;
    bool paused = false;
    double timeScaleBeforePause = 1.0;
    int32_t multiplierScoreCounter = 0;
    Engine::Vector3 heroStartPosition;
    Engine::TweenHandle deathTween;
    float defaultCameraY = 0.0f;
    float jumpBegin = 0.0f;
    float jumpEnd = 0.0f;
    LevelBlockPtr previousLevelBlock;
    LevelBlockPtr currentLevelBlock;
    bool isHoopsMode = false;
    float speed = 0.0f;
    std::string unlockReason;
    int32_t trackIndex = -1;
    std::string deathChallenge;
    double sceneLoadedAt = 0.0;
    Engine::TweenHandle fieldOfViewPulse;
    float restFieldOfView = 0.0f;
    TrackLoader loader{*this};
    RunEnder ender{*this};
};

}  // namespace Lumenrun
