// The user-properties tracker: eight counters of ad activity, kept in the stored preferences
// (keys "user_properties.<counter>", decimal text) so they add up across runs, and the user id
// the ad network hands it (kept in memory only). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {
class Preferences;
}

namespace Engine::Sdk {

class IUserPropertiesTracker {
public:
    virtual ~IUserPropertiesTracker() = default;
    virtual void SetUserId(std::string_view id) = 0;
    virtual void IncrementInterstitialClick() = 0;
    virtual void IncrementInterstitialShow() = 0;
    virtual void IncrementInterstitialFinish() = 0;
    virtual void IncrementRewardedClick() = 0;
    virtual void IncrementRewardedShow() = 0;
    virtual void IncrementRewardedFinish() = 0;
    virtual void IncrementBannerShow() = 0;
    virtual void IncrementBannerClick() = 0;
};

class UserPropertiesTracker final : public IUserPropertiesTracker {
public:
    static constexpr const char* InterstitialClick = "interstitial_click";
    static constexpr const char* InterstitialShow = "interstitial_show";
    static constexpr const char* InterstitialFinish = "interstitial_finish";
    static constexpr const char* RewardedClick = "rewarded_click";
    static constexpr const char* RewardedShow = "rewarded_show";
    static constexpr const char* RewardedFinish = "rewarded_finish";
    static constexpr const char* BannerShow = "banner_show";
    static constexpr const char* BannerClick = "banner_click";

    explicit UserPropertiesTracker(Preferences& preferences) : preferences_(preferences) {}

    void SetUserId(std::string_view id) override { userId_ = id; }
    const std::string& UserId() const { return userId_; }
    void IncrementInterstitialClick() override { Increment(InterstitialClick); }
    void IncrementInterstitialShow() override { Increment(InterstitialShow); }
    void IncrementInterstitialFinish() override { Increment(InterstitialFinish); }
    void IncrementRewardedClick() override { Increment(RewardedClick); }
    void IncrementRewardedShow() override { Increment(RewardedShow); }
    void IncrementRewardedFinish() override { Increment(RewardedFinish); }
    void IncrementBannerShow() override { Increment(BannerShow); }
    void IncrementBannerClick() override { Increment(BannerClick); }

    // A counter's value; an unreadable stored value counts as 0.
    int64_t Count(std::string_view counter) const;

private:
    void Increment(std::string_view counter);
    Preferences& preferences_;
    std::string userId_;
};

}  // namespace Engine::Sdk
