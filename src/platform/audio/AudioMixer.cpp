/*
 * Builds mixers from JSON definitions and runs their groups as buses between the players and the
 * output. A group registers itself with the AudioSystem for its whole life; for each slice Begin
 * clears its input, players add into it, and ProcessInto filters it and adds it to the output.
 * FromText parses and hands over to FromJson, which creates the groups and records which effect
 * parameter each exposed name controls. SetFloat finds a parameter by that name and changes the
 * effect under the system lock, while GetFloat only reads the value kept beside it.
 */
#include "platform/audio/AudioMixer.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

#include "platform/audio/AudioSystem.hpp"

namespace Engine {

AudioMixerGroup::AudioMixerGroup(AudioSystem& system, std::weak_ptr<AudioMixer> mixer, std::string name,
                                 bool lowpass, bool pitch)
    : system_(system), mixer_(std::move(mixer)), name_(std::move(name)) {
    if (lowpass) lowpass_ = std::make_unique<LowPassFilter>(system.SampleRate());
    if (pitch) pitch_ = std::make_unique<PitchShifter>(system.SampleRate());
    // Room for one full slice: Begin and ProcessInto index this buffer by their `frames`, which
    // must therefore not exceed kSliceFrames.
    input_.assign(static_cast<size_t>(AudioSystem::kSliceFrames) * AudioSystem::kChannels, 0.0f);
    // Registered last, once the effects and the input buffer exist, because the system can reach
    // the group from here on.
    system_.AddGroup(this);
}

AudioMixerGroup::~AudioMixerGroup() {
    // The system was given a plain pointer, so the group is taken out before its members are
    // destroyed.
    system_.RemoveGroup(this);
}

int AudioMixerGroup::LatencyFrames() const {
    return pitch_ ? pitch_->LatencyFrames() : 0;
}

// Must run before players render into the group: they add to the input, and ProcessInto leaves the
// old slice in it.
void AudioMixerGroup::Begin(int frames) {
    std::fill_n(input_.begin(), static_cast<size_t>(frames) * AudioSystem::kChannels, 0.0f);
}

// The effects work in place on the input; the result is added to `out`, so other groups and direct
// players can share that buffer.
void AudioMixerGroup::ProcessInto(float* out, int frames) {
    if (lowpass_) lowpass_->Process(input_.data(), frames);
    if (pitch_) pitch_->Process(input_.data(), frames);
    const size_t n = static_cast<size_t>(frames) * AudioSystem::kChannels;
    for (size_t i = 0; i < n; ++i) out[i] += input_[i];
}

AudioMixer::AudioMixer(AudioSystem& system, std::string name) : system_(system), name_(std::move(name)) {}

std::shared_ptr<AudioMixer> AudioMixer::FromText(AudioSystem& system, std::string name,
                                                 std::string_view json) {
    nlohmann::json definition;
    try {
        definition = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("Mixer " + name + " is not valid JSON: " + e.what());
    }
    return FromJson(system, std::move(name), definition);
}

std::shared_ptr<AudioMixer> AudioMixer::FromJson(AudioSystem& system, std::string name,
                                                 const nlohmann::json& definition) {
    // Plain `new` because the constructor is private, and `name` is copied, not moved, because
    // `fail` still uses it.
    std::shared_ptr<AudioMixer> mixer(new AudioMixer(system, name));
    const auto fail = [&](const std::string& why) { throw std::runtime_error("Mixer " + name + ": " + why); };
    if (!definition.is_object() || !definition.contains("groups") || !definition["groups"].is_array()) {
        fail("needs a \"groups\" list");
    }
    for (const auto& g : definition["groups"]) {
        if (!g.is_object() || !g.contains("name") || !g["name"].is_string()) fail("a group needs a name");
        const auto effects = g.value("effects", nlohmann::json::array());
        if (!effects.is_array()) fail("\"effects\" must be a list");
        // A group holds at most one effect of each type, run in a fixed order whatever the order
        // of the list. With two lowpass entries of 500 and 800, both set the same filter and 800
        // stays.
        bool lowpass = false, pitch = false;
        for (const auto& e : effects) {
            const std::string type = e.is_object() ? e.value("type", "") : "";
            if (type == "lowpass")
                lowpass = true;
            else if (type == "pitchshifter")
                pitch = true;
            else
                fail("unknown effect \"" + type + "\"");
        }
        auto group =
            std::make_shared<AudioMixerGroup>(system, mixer, g["name"].get<std::string>(), lowpass, pitch);
        for (const auto& e : effects) {
            const bool isLowpass = e["type"] == "lowpass";
            const float value = e.value(isLowpass ? "cutoff" : "pitch", isLowpass ? 22000.0f : 1.0f);
            {
                // The group is already registered with the system, so even its first values are
                // set under the lock.
                auto lock = system.Lock();
                if (isLowpass)
                    group->lowpass()->SetCutoff(value);
                else
                    group->pitchShifter()->SetPitch(value);
            }
            if (e.contains("expose")) {
                if (!e["expose"].is_string()) fail("\"expose\" must be a name");
                // The plain group pointer stays valid because groups_ keeps the group as long as
                // the mixer lives. A name exposed twice refers to the later effect.
                mixer->exposed_[e["expose"].get<std::string>()] =
                    Exposed{group.get(), isLowpass ? Target::LowpassCutoff : Target::Pitch, value};
            }
        }
        mixer->groups_.push_back(std::move(group));
    }
    return mixer;
}

// A case-sensitive substring test, so "Master" or an empty `subPath` matches every group.
std::vector<AudioMixerGroupPtr> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<AudioMixerGroupPtr> found;
    for (const auto& group : groups_) {
        const std::string path = "Master/" + group->name();
        if (path.find(subPath) != std::string::npos) found.push_back(group);
    }
    return found;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    const auto it = exposed_.find(name);
    if (it == exposed_.end()) return false;
    auto& exposed = it->second;
    if (exposed.target == Target::LowpassCutoff) {
        auto lock = system_.Lock();
        exposed.group->lowpass()->SetCutoff(value);
        // Read back from the filter, so GetFloat reports what the filter holds and not what was
        // asked for.
        exposed.value = exposed.group->lowpass()->Cutoff();
        return true;
    }
    // True means the name is known, not that the value was taken. NaN must also not reach
    // stretchDelays_, where it would break the ordering of the keys.
    if (!std::isfinite(value)) return true;
    // The shifter's delay at this pitch is measured outside the lock (once per pitch).
    const float pitch = PitchShifter::ClampPitch(value);
    // The map is used before the lock is taken, so calls on one mixer must not overlap. Keys are
    // clamped pitches, so all requests beyond a limit share one entry.
    auto known = stretchDelays_.find(pitch);
    if (known == stretchDelays_.end())
        known = stretchDelays_.emplace(pitch, PitchShifter::StretchDelayFrames(system_.SampleRate(), pitch))
                    .first;
    auto lock = system_.Lock();
    exposed.group->pitchShifter()->SetPitch(pitch, known->second);
    exposed.value = exposed.group->pitchShifter()->Pitch();
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    const auto it = exposed_.find(name);
    if (it == exposed_.end()) return false;
    value = it->second.value;
    return true;
}

}  // namespace Engine
