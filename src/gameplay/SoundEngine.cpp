/*
 * Plays the song and the pickup bell, and turns the player's looping position into a clock that
 * grows across loops. Awake creates or finds the two sources and the mixer, and must run before
 * loading or playback, which use the sources unchecked. A load sets up the bell, pitch and clip;
 * Play and Stop then share one volume tween. While the song plays, Update compares its time with
 * the previous one, and a step backwards counts as a wrap that raises the loop count and pitch.
 * SetAudioPosition clears that previous time so that its seeks are not taken for wraps.
 */
#include "gameplay/SoundEngine.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "content/AudioResourcesManager.hpp"
#include "core/GameSettings.hpp"
#include "core/IEqualizer.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "core/Session.hpp"
#include "core/Tools.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"

namespace Lumenrun {

namespace {

constexpr const char* kMixerName = "AudioMixer";
constexpr const char* kGroupName = "Pitch Group";
constexpr const char* kLowpassFreq = "LowpassFreq";
constexpr const char* kPitchValue = "PitchValue";
constexpr double kFadeSeconds = 1.0;
constexpr float kStartDelaySeconds = 0.0001f;

// Errors are logged and not passed on, so a clip that fails to unload does not keep the next one
// from being released.
void ReleaseAudioData(const Engine::AudioClipPtr& clip) {
    if (!clip) return;
    try {
        clip->UnloadAudioData();
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("Releasing audio data of ") + clip->name() + ": " + e.what());
    }
}

}  // namespace

void SoundEngine::Awake() {
    settings = Common::InstanceBox::Get<GameSettings>();
    // Default settings keep the pointer valid when none are registered, as Settings() dereferences
    // it unchecked.
    if (!settings) settings = std::make_shared<GameSettings>();
    if ((mixer = GetContext().Audio().LoadMixer(kMixerName))) {
        const auto groups = mixer->FindMatchingGroups(kGroupName);
        if (!groups.empty()) mixerGroup = groups.front();
    }
    if (!mixerGroup) Engine::Log::Error(std::string("No mixer group ") + kGroupName);

    mainThemeAS = GetComponent<Engine::AudioSource>();
    if (mainThemeAS == nullptr) mainThemeAS = &AddComponent<Engine::AudioSource>();
    mainThemeAS->SetPlayOnAwake(false);
    mainThemeAS->Player().SetOutputAudioMixerGroup(mixerGroup);
    mainThemeAS->Player().SetLoop(true);

    auto& bellObject = GetContext().CreateGameObject("Audio_Circles", &transform());
    circlesOneShoot = &bellObject.AddComponent<Engine::AudioSource>();
    circlesOneShoot->SetPlayOnAwake(false);
    circlesOneShoot->Player().SetLoop(false);
    circlesOneShoot->Player().SetOutputAudioMixerGroup(nullptr);
}

const GameSettings& SoundEngine::Settings() const {
    return *settings;
}

void SoundEngine::PrepareLoad(float bpm) {
    // Settings registered after Awake are picked up here; otherwise the current ones stay in use.
    if (auto registered = Common::InstanceBox::Get<GameSettings>()) settings = std::move(registered);

    auto& bell = circlesOneShoot->Player();
    bell.SetClip(DefaultOrbsBell);
    if (DefaultOrbsBell) DefaultOrbsBell->LoadAudioData();
    bell.SetVolume(Settings().VolumeBell * PlayerPreferences::EffectsVolume(GetContext().Prefs()));

    // Seconds per beat: 120 bpm gives 0.5. A bpm of zero or less gives 0 and avoids the division.
    absoluteSPB = bpm > 0 ? 1.0f / bpm * 60.0f : 0.0f;
    if (mixer) mixer->SetFloat(kLowpassFreq, Settings().PerfectLowpassMax);
    // Applies the current Pitch again, so the player, the session and the mixer agree before the
    // new song starts.
    SetPitch(Pitch);
}

void SoundEngine::UseClip(const Engine::AudioClipPtr& clip) {
    mainThemeAS->Player().SetClip(clip);
    trackLength = clip ? clip->length() : 0.0f;
    // Sent after the clip and its length are in place, and also when the clip is null, with a
    // length of 0.
    GetContext().Signals().Send(SignalTrackLoaded{});
}

void SoundEngine::LoadClip(Engine::AudioClipPtr clip, float bpm, std::function<void()> endLoading) {
    PrepareLoad(bpm);
    // The lambda takes parameters and captures nothing because a coroutine keeps copies of its
    // parameters, while captures would die with the temporary lambda at the first suspension.
    StartRoutine(
        [](SoundEngine* self, Engine::AudioClipPtr loaded, std::function<void()> done) -> Engine::Routine {
            co_await Engine::NextFrame();
            self->UseClip(loaded);
            if (done) done();
        }(this, std::move(clip), std::move(endLoading)));
}

void SoundEngine::Load(const std::string& songId, float bpm, std::function<void()> endLoading) {
    PrepareLoad(bpm);
    // Either callback may be the one to finish the load, so they share one copy of endLoading. The
    // one that receives a string leaves the player's current clip in place and sends no
    // SignalTrackLoaded.
    auto done = std::make_shared<std::function<void()>>(std::move(endLoading));
    AudioResourcesManager::Instance().GetAudioClip(
        *this, songId,
        [done](const std::string&) {
            if (*done) (*done)();
        },
        [this, done](const Engine::AudioClipPtr& clip) {
            UseClip(clip);
            if (*done) (*done)();
        });
}

Engine::TweenHandle SoundEngine::FadeVolume(float volume, double seconds) {
    // One fade at a time: two running tweens would both write the volume each frame.
    volumeTween.Kill();
    Engine::AudioPlayer* player = &mainThemeAS->Player();
    volumeTween = GetContext()
                      .Tweens()
                      .Float([player] { return player->volume(); },
                             [player](float v) { player->SetVolume(v); }, volume, seconds)
                      .SetTarget(&gameObject());
    return volumeTween;
}

void SoundEngine::Play() {
    volumeTween.Kill();
    // A repeated Play replaces the pending start, so only one timer gets to start the music.
    StopRoutine(startTimer);
    mainThemeAS->Player().SetVolume(0.0f);
    startTimer = Common::Tools::StartTimer(*this, kStartDelaySeconds, [this] {
        startTimer = {};
        // Still playing when a Stop's fade-out was cut short: go on from the current time (a
        // player's Play would restart the song from its beginning).
        Engine::AudioPlayer& player = mainThemeAS->Player();
        if (!player.isPlaying()) player.Play();
        FadeVolume(PlayerPreferences::MusicVolume(GetContext().Prefs()), kFadeSeconds);
    });
}

void SoundEngine::Stop(float /*duration*/) {
    // Without this, a Play still waiting on its timer would start the music again after the Stop.
    StopRoutine(startTimer);
    startTimer = {};
    FadeVolume(0.0f, kFadeSeconds).OnComplete([this] { mainThemeAS->Player().Pause(); });
}

void SoundEngine::PausePlayback() {
    if (mainThemeAS != nullptr) mainThemeAS->Player().Pause();
}

void SoundEngine::ResumePlayback() {
    if (mainThemeAS != nullptr) mainThemeAS->Player().UnPause();
}

void SoundEngine::SetTime(float trackTime) {
    mainThemeAS->Player().SetTime(trackTime);
}

void SoundEngine::SetAudioPosition(float time) {
    // Playback times are not negative, so after this reset the next CheckEndTrack cannot see a
    // step backwards, even when the seek goes back.
    lastPlaybackPosition = 0.0f;
    const float length = GetAudioLength();
    // Written as a negation so that NaN is refused along with zero; without a clip there is
    // nothing to divide by.
    if (!(length > 0.0f)) return;
    float position = std::fmod(time, length);
    // fmod keeps the sign of its first argument, so with a 60 s clip a time of -10 gives -10,
    // which becomes 50; the loop count is then held at 0.
    if (position < 0.0f) position += length;
    // With a 60 s clip, 150 gives position 30 and (150 - 30) / 60 = 2 loops. Rounding absorbs
    // float error that truncation could turn into 1.
    const auto loops = static_cast<int32_t>(std::max(std::round((time - position) / length), 0.0f));
    if (loops != loopCounter) {
        // Only the difference in loops is applied, so the starting pitch is kept: going from 3
        // loops to 2 takes off one PitchInrease.
        Pitch += static_cast<float>(loops - loopCounter) * PitchInrease;
        loopCounter = loops;
        SetPitch(Pitch);
    }
    SetTime(position);
}

float SoundEngine::GetAudioPosition() const {
    // Two finished passes of a 60 s clip plus 30 s of playback give 150, the inverse of what
    // SetAudioPosition does.
    return static_cast<float>(loopCounter) * GetAudioLength() + mainThemeAS->Player().time();
}

float SoundEngine::GetAudioLength() const {
    const auto& clip = mainThemeAS->Player().clip();
    return clip ? clip->length() : 0.0f;
}

void SoundEngine::SetPitch(float pitch) {
    Session::Instance().CurrentPitch = pitch;
    mainThemeAS->Player().SetPitch(pitch);
    if (!mixer) return;
    // A pitch of 1.25 sets the mixer value to 0.8. Zero or negative pitch still reaches the
    // session and the player, but the mixer keeps its last value.
    if (pitch > 0.0f)
        mixer->SetFloat(kPitchValue, 1.0f / pitch);
    else
        Engine::Log::Warning("Song pitch " + std::to_string(pitch) +
                             " has no inverse; key correction left as it was");
}

void SoundEngine::SetEqualizers(const std::vector<IEqualizer*>& equalizers) {
    if (mainThemeAS == nullptr) throw std::logic_error("mainThemeAS is not initialized!");
    for (IEqualizer* equalizer : equalizers)
        if (equalizer != nullptr) equalizer->SetAudioSource(mainThemeAS);
}

bool SoundEngine::IsPlaying() const {
    return mainThemeAS != nullptr && mainThemeAS->Player().isPlaying();
}

void SoundEngine::Update() {
    const bool playing = IsPlaying();
    if (playing) {
        CheckEndTrack();
        PerfectLineByLowpass();
    }
    lastIsPlaying = playing;
}

void SoundEngine::CheckEndTrack() {
    const float time = mainThemeAS->Player().time();
    // A time that falls from 59.9 to 0.1 means the looping clip wrapped. The test sees one wrap
    // per call, so it has to run at least once per pass of the song.
    if (time < lastPlaybackPosition) {
        ++loopCounter;
        Pitch += PitchInrease;
        SetPitch(Pitch);
    }
    lastPlaybackPosition = time;
}

void SoundEngine::PerfectLineByLowpass() {
    float frequency = 0.0f;
    if (!mixer || !mixer->GetFloat(kLowpassFreq, frequency)) return;
    const GameSettings& s = Settings();
    const float speed = IsPerfectLine ? s.PerfectLowpassInSpeed : s.PerfectLowpassOutSpeed;
    // Scaled by frame time, so the sweep takes equally long at any frame rate. The mixer itself
    // holds the value between frames.
    frequency += speed * static_cast<float>(GetContext().GetTime().DeltaTime());
    // NaN would pass through the max and min below and be read back from the mixer on the next
    // frame, so it is replaced first.
    if (std::isnan(frequency)) frequency = s.PerfectLowpassMax;
    frequency = std::max(frequency, s.PerfectLowpassMin);
    frequency = std::min(frequency, s.PerfectLowpassMax);
    mixer->SetFloat(kLowpassFreq, frequency);
}

void SoundEngine::HandleSignal(const SignalCollectable& /*signal*/) {
    auto& bell = circlesOneShoot->Player();
    // A pickup during a ringing bell cuts it off and rings it from the start.
    bell.Stop();
    bell.Play();
}

void SoundEngine::HandleSignal(const SignalGame& signal) {
    // Other states leave the sample data loaded, since the song may still be needed.
    if (signal.State != GameState::GAMEOVER) return;
    ReleaseAudioData(mainThemeAS->Player().clip());
    ReleaseAudioData(circlesOneShoot->Player().clip());
}

}  // namespace Lumenrun
