/*
 * Simulates an ad network in-process: loads take time, may fail to fill, and shows end after a set
 * duration. Public calls mostly change state and put an action on a timed list; Tick runs the
 * actions that are due, and the events are raised from there, never inside the call that caused
 * them. Nothing therefore loads or finishes unless Tick is called regularly. Interstitial and
 * rewarded video share one showing slot, so only one of them can be on screen. Init must register
 * a unit before its loads can fill, and one random generator drives delays, fills and the
 * generated id.
 */
#include "platform/sdk/LocalAdNetwork.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"

namespace Engine::Sdk {

namespace {

const AdError kInitFailure{508, "Init failure: the ad unit is not initialised with a valid application key"};
const AdError kNoFill{509, "No ads to show"};
const AdError kNoConnection{520, "No internet connection"};

// Overwrites only the numbers present, so a missing or mistyped key keeps the unit's default. The
// limits are applied after reading.
void ReadUnit(const nlohmann::json& json, const char* name, AdUnitSettings& unit) {
    const auto it = json.find(name);
    if (it == json.end() || !it->is_object()) return;
    const auto number = [&](const char* key, double& out) {
        if (auto v = it->find(key); v != it->end() && v->is_number()) out = v->get<double>();
    };
    number("fill_rate", unit.fillRate);
    number("load_seconds_min", unit.loadSecondsMin);
    number("load_seconds_max", unit.loadSecondsMax);
    number("show_seconds", unit.showSeconds);
    number("retry_seconds", unit.retrySeconds);
    // The random distributions used later require a probability from 0 to 1 and a minimum no
    // greater than the maximum. A file with min 3 and max 1 ends up with 3 for both, a fixed
    // delay.
    unit.fillRate = std::clamp(unit.fillRate, 0.0, 1.0);
    unit.loadSecondsMin = std::max(0.0, unit.loadSecondsMin);
    unit.loadSecondsMax = std::max(unit.loadSecondsMin, unit.loadSecondsMax);
    unit.showSeconds = std::max(0.0, unit.showSeconds);
    // The floor keeps a rewarded video that does not fill from being tried again on every tick.
    unit.retrySeconds = std::max(0.1, unit.retrySeconds);
}

// Produces 32 hex digits in groups of 8-4-4-4-12, 36 characters with the dashes.
std::string RandomAdvertiserId(std::mt19937_64& random) {
    constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += digits[random() % 16];
    }
    return id;
}

}  // namespace

// Never gives up on bad content: each problem is logged or skipped, and the defaults stand for
// whatever was not read.
AdNetworkSettings AdNetworkSettings::Load(const std::filesystem::path& file) {
    AdNetworkSettings settings;
    std::string text;
    try {
        text = FileSystem::ReadText(file, FileSystem::Limits::Settings);
    } catch (const FileNotFound&) {
        Log::Warning("Ad network settings not found: " + file.string());
        return settings;
    } catch (const FileError& e) {
        Log::Warning("Ad network settings not read: " + std::string(e.what()));
        return settings;
    }
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so takes the warning path below.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        Log::Warning("Ad network settings are not a JSON object: " + file.string());
        return settings;
    }
    if (auto it = json.find("network_available"); it != json.end() && it->is_boolean())
        settings.networkAvailable = it->get<bool>();
    if (auto it = json.find("seed"); it != json.end() && it->is_number_unsigned())
        settings.seed = it->get<uint64_t>();
    if (auto it = json.find("advertiser_id"); it != json.end() && it->is_string())
        settings.advertiserId = it->get<std::string>();
    ReadUnit(json, "interstitial", settings.interstitial);
    ReadUnit(json, "rewarded_video", settings.rewardedVideo);
    ReadUnit(json, "banner", settings.banner);
    if (auto rv = json.find("rewarded_video"); rv != json.end() && rv->is_object()) {
        if (auto it = rv->find("placement"); it != rv->end() && it->is_string())
            settings.placement = it->get<std::string>();
        if (auto it = rv->find("reward_name"); it != rv->end() && it->is_string())
            settings.rewardName = it->get<std::string>();
        if (auto it = rv->find("reward_amount"); it != rv->end() && it->is_number_integer())
            settings.rewardAmount = it->get<int32_t>();
    }
    return settings;
}

LocalAdNetwork::LocalAdNetwork(AdNetworkSettings settings, std::function<double()> clock)
    : settings_(std::move(settings)), clock_(std::move(clock)) {
    // A non-zero seed makes runs repeatable, while 0 asks the system for one. Seeding must come
    // before the id is generated. That id takes 32 draws, so configuring a fixed advertiser id
    // shifts the later delays and fills even under the same seed.
    random_.seed(settings_.seed != 0 ? settings_.seed : std::random_device{}());
    advertiserId_ = settings_.advertiserId.empty() ? RandomAdvertiserId(random_) : settings_.advertiserId;
}

// Due times come from the clock if one was given, otherwise from the last tick. The sequence
// number keeps actions due at the same moment in the order they were added.
void LocalAdNetwork::After(double seconds, std::function<void()> action) {
    const double now = clock_ ? clock_() : now_;
    pending_.push_back({now + std::max(0.0, seconds), nextSeq_++, std::move(action)});
}

void LocalAdNetwork::Tick(double now) {
    // Time moves on even while paused, so actions that came due in the meantime run together on
    // the first tick after the pause.
    now_ = now;
    if (paused_) return;
    // Only what was scheduled before this tick runs now; actions scheduled meanwhile wait.
    const uint64_t limit = nextSeq_;
    // Each round picks the earliest due action, then the lowest sequence number. At time 6, an
    // action due at 3 with number 9 runs before one due at 5 with number 7.
    for (;;) {
        auto next = pending_.end();
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->seq >= limit || it->due > now) continue;
            if (next == pending_.end() || it->due < next->due ||
                (it->due == next->due && it->seq < next->seq))
                next = it;
        }
        if (next == pending_.end()) return;
        // The action is moved out and erased before it runs because it may call After, and growing
        // the list would invalidate the iterator.
        auto action = std::move(next->action);
        pending_.erase(next);
        action();
    }
}

double LocalAdNetwork::LoadDelay(const AdUnitSettings& unit) {
    std::uniform_real_distribution<double> delay(unit.loadSecondsMin, unit.loadSecondsMax);
    return unit.loadSecondsMax > unit.loadSecondsMin ? delay(random_) : unit.loadSecondsMin;
}

// Decides a load's outcome when its delay is over, not when it was requested, so a unit registered
// in between counts. Setup problems are tested before the network and the network before chance;
// no random number is drawn unless the first two pass. The error is written only on failure.
bool LocalAdNetwork::Fill(AdUnit unit, const AdUnitSettings& settings, AdError& error) {
    if (!validKey_ || !units_.contains(unit)) {
        error = kInitFailure;
        return false;
    }
    if (!settings_.networkAvailable) {
        error = kNoConnection;
        return false;
    }
    std::bernoulli_distribution fills(settings.fillRate);
    if (!fills(random_)) {
        error = kNoFill;
        return false;
    }
    return true;
}

void LocalAdNetwork::ValidateIntegration() {
    Log::Info(
        "Ad network integration: local stand-in; interstitial, banner and rewarded video units present");
}

void LocalAdNetwork::Init(std::string_view appKey, const std::vector<AdUnit>& adUnits) {
    if (appKey.empty()) {
        // An empty key changes nothing, so units registered by an earlier call remain usable.
        Log::Warning("Ad network: init without an application key; no ad will load");
        return;
    }
    validKey_ = true;
    for (const AdUnit unit : adUnits) {
        // A unit already registered is skipped, so repeated calls neither log it again nor start a
        // second load.
        if (!units_.insert(unit).second) continue;
        initLog_.emplace_back(unit, clock_ ? clock_() : now_);
        // Rewarded video loads by itself from here on; the other units wait for an explicit load
        // call.
        if (unit == AdUnit::RewardedVideo) LoadRewardedVideo(LoadDelay(settings_.rewardedVideo));
    }
}

void LocalAdNetwork::LoadInterstitial() {
    if (interstitial_ == State::Loading || interstitial_ == State::Showing) return;
    // An ad that is already loaded is announced again without a new load, and the load counter
    // stays as it is.
    if (interstitial_ == State::Ready) {
        After(0, [this] { events_.onInterstitialAdReady.Raise(); });
        return;
    }
    ++interstitialLoads_;
    interstitial_ = State::Loading;
    After(LoadDelay(settings_.interstitial), [this] {
        AdError error;
        if (Fill(AdUnit::Interstitial, settings_.interstitial, error)) {
            // The state changes before the event in both branches, so a handler can show the ad,
            // or request another load after a failure, straight away.
            interstitial_ = State::Ready;
            events_.onInterstitialAdReady.Raise();
        } else {
            interstitial_ = State::None;
            events_.onInterstitialAdLoadFailed.Raise(error);
        }
    });
}

void LocalAdNetwork::ShowInterstitial() {
    // Also refuses while a rewarded video is on screen. The loaded interstitial is kept in that
    // case and can be shown later.
    if (interstitial_ != State::Ready || showing_) {
        After(0, [this] {
            events_.onInterstitialAdShowFailed.Raise(AdError{509, "Show Fail - No ads to show"});
        });
        return;
    }
    interstitial_ = State::Showing;
    StartShow(AdFormat::Interstitial, settings_.interstitial.showSeconds);
}

void LocalAdNetwork::LoadRewardedVideo(double delay) {
    // Allows one outstanding load at a time. The flag is cleared at the start of the action,
    // otherwise the retry at its end would be turned away.
    if (rewardedLoading_) return;
    rewardedLoading_ = true;
    After(delay, [this] {
        rewardedLoading_ = false;
        AdError error;
        const bool filled = Fill(AdUnit::RewardedVideo, settings_.rewardedVideo, error);
        // Raises the event on the first result and after that only on a change. Results of no
        // fill, no fill, fill are reported as false, nothing, true.
        if (filled != rewardedAvailable_ || !rewardedAvailabilityReported_) {
            rewardedAvailable_ = filled;
            rewardedAvailabilityReported_ = true;
            events_.onRewardedVideoAvailabilityChanged.Raise(filled);
        }
        if (!filled) LoadRewardedVideo(settings_.rewardedVideo.retrySeconds);
    });
}

void LocalAdNetwork::ShowRewardedVideo() {
    if (!rewardedAvailable_ || showing_) {
        After(0, [this] {
            events_.onRewardedVideoAdShowFailed.Raise(AdError{509, "Show Fail - No ads to show"});
        });
        return;
    }
    // The ad is used up at once, so a second show call is refused even before the opening events
    // arrive.
    rewardedAvailable_ = false;
    StartShow(AdFormat::RewardedVideo, settings_.rewardedVideo.showSeconds);
}

void LocalAdNetwork::StartShow(AdFormat format, double seconds) {
    // The number ties the end timer to this show. If show 4 of 30 seconds is closed early and show
    // 5 begins, the timer of show 4 finds 5 and does nothing.
    const uint64_t generation = ++showGeneration_;
    showing_ = Show{format, generation};
    // Queued before the end action, so the opening events come first even when the show lasts 0
    // seconds.
    After(0, [this, format] {
        if (format == AdFormat::Interstitial) {
            events_.onInterstitialAdOpened.Raise();
            events_.onInterstitialAdShowSucceeded.Raise();
        } else {
            events_.onRewardedVideoAvailabilityChanged.Raise(false);
            events_.onRewardedVideoAdOpened.Raise();
            events_.onRewardedVideoAdStarted.Raise();
        }
    });
    if (overlay_ != nullptr) overlay_->Present(format, seconds);
    After(seconds, [this, generation] { FinishShow(generation, true); });
}

// Ends the show on a tick as not watched to the end. Closing twice is harmless: the second action
// finds no show, or one with another number.
void LocalAdNetwork::CloseAd() {
    if (!showing_) return;
    const uint64_t generation = showing_->generation;
    After(0, [this, generation] { FinishShow(generation, false); });
}

void LocalAdNetwork::ClickAd() {
    if (!showing_) return;
    const AdFormat format = showing_->format;
    After(0, [this, format] {
        if (format == AdFormat::Interstitial)
            events_.onInterstitialAdClicked.Raise();
        else
            events_.onRewardedVideoAdClicked.Raise(
                AdPlacement{settings_.placement, settings_.rewardName, settings_.rewardAmount});
    });
}

void LocalAdNetwork::FinishShow(uint64_t generation, bool watchedToEnd) {
    if (!showing_ || showing_->generation != generation) return;
    const AdFormat format = showing_->format;
    // The slot is emptied before any event, so a handler may start another show from inside it.
    showing_.reset();
    if (overlay_ != nullptr) overlay_->Dismiss();
    if (format == AdFormat::Interstitial) {
        interstitial_ = State::None;
        events_.onInterstitialAdClosed.Raise();
        return;
    }
    // An early close skips the end and reward events but still raises the closed event and starts
    // the next load.
    if (watchedToEnd) {
        events_.onRewardedVideoAdEnded.Raise();
        events_.onRewardedVideoAdRewarded.Raise(
            AdPlacement{settings_.placement, settings_.rewardName, settings_.rewardAmount});
    }
    events_.onRewardedVideoAdClosed.Raise();
    LoadRewardedVideo(LoadDelay(settings_.rewardedVideo));
}

void LocalAdNetwork::LoadBanner(const BannerSize& size, BannerPosition position) {
    LoadBanner(size, position, "DefaultBanner");
}

void LocalAdNetwork::LoadBanner(const BannerSize& /*size*/, BannerPosition /*position*/,
                                std::string_view /*placementName*/) {
    // Calls are not merged, so each one gives its own result. A failed load leaves the flags of a
    // banner that is already up untouched.
    After(LoadDelay(settings_.banner), [this] {
        AdError error;
        if (Fill(AdUnit::Banner, settings_.banner, error)) {
            bannerLoaded_ = true;
            bannerVisible_ = true;
            events_.onBannerAdLoaded.Raise();
        } else {
            events_.onBannerAdLoadFailed.Raise(error);
        }
    });
}

void LocalAdNetwork::DestroyBanner() {
    bannerLoaded_ = false;
    bannerVisible_ = false;
}

}  // namespace Engine::Sdk
