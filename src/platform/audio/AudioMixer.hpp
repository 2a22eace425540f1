#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/LowPassFilter.hpp"
#include "platform/audio/PitchShifter.hpp"

namespace Engine {

class AudioSystem;
class AudioMixer;

// A bus of the mixer: the players routed to it are summed, run through its effects in order
// (low-pass, then key-preserving pitch shift, each optional) and added to the output.
class AudioMixerGroup {
public:
    AudioMixerGroup(AudioSystem& system, std::weak_ptr<AudioMixer> mixer, std::string name, bool lowpass,
                    bool pitch);
    ~AudioMixerGroup();
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& name() const { return name_; }
    // The mixer this group belongs to (null once the mixer is gone).
    std::shared_ptr<AudioMixer> audioMixer() const { return mixer_.lock(); }

    // Output frames by which this group delays what is routed through it; under the system lock.
    int LatencyFrames() const;

    LowPassFilter* lowpass() { return lowpass_.get(); }
    PitchShifter* pitchShifter() { return pitch_.get(); }

private:
    friend class AudioSystem;
    friend class AudioPlayer;
    float* Input() { return input_.data(); }
    void Begin(int frames);
    void ProcessInto(float* out, int frames);

    AudioSystem& system_;
    std::weak_ptr<AudioMixer> mixer_;
    std::string name_;
    std::unique_ptr<LowPassFilter> lowpass_;
    std::unique_ptr<PitchShifter> pitch_;
    std::vector<float> input_;
};

using AudioMixerGroupPtr = std::shared_ptr<AudioMixerGroup>;

// A mixer resource: named groups and named ("exposed") effect parameters.
//
// Definition (JSON): {"groups": [{"name": "Pitch Group", "effects": [
//     {"type": "lowpass", "cutoff": 22000, "expose": "LowpassFreq"},
//     {"type": "pitchshifter", "pitch": 1, "expose": "PitchValue"}]}]}
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    // Throws std::runtime_error for a definition that does not describe a mixer.
    static std::shared_ptr<AudioMixer> FromJson(AudioSystem& system, std::string name,
                                                const nlohmann::json& definition);
    static std::shared_ptr<AudioMixer> FromText(AudioSystem& system, std::string name, std::string_view json);

    const std::string& name() const { return name_; }

    // Groups whose name or path ("Master/Pitch Group") contains `subPath`, in definition order.
    std::vector<AudioMixerGroupPtr> FindMatchingGroups(std::string_view subPath) const;

    // False when no parameter of that name is exposed.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float& value) const;

private:
    AudioMixer(AudioSystem& system, std::string name);

    enum class Target { LowpassCutoff, Pitch };
    struct Exposed {
        AudioMixerGroup* group;
        Target target;
        float value;
    };

    AudioSystem& system_;
    std::string name_;
    std::vector<AudioMixerGroupPtr> groups_;
    std::map<std::string, Exposed, std::less<>> exposed_;
    std::map<float, double> stretchDelays_;  // PitchShifter::StretchDelayFrames by pitch
};

using AudioMixerPtr = std::shared_ptr<AudioMixer>;

}  // namespace Engine
