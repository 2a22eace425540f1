// What the play scene's screens share around rewarded videos.
//
// - `AdsUnavailableHere()`: this build runs without an ad network (the start-up manager's
//   `adsEnabled` is off, as `--no-ads` sets it): offers that would show a video grant at once.
// - `RewardedVideoNotLoaded`: the toast "Sorry, video isn't uploaded" and the placement's
//   EventRewardedVideoPlacement with success false.
// - `AliveToken`: a flag a screen owns and its video callbacks watch, so an answer that comes after
//   the screen is gone touches none of its widgets.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace Engine {
class Context;
}

namespace Lumenrun {

bool AdsUnavailableHere();

void RewardedVideoNotLoaded(Engine::Context& context, std::string_view placement,
                            std::optional<bool> cooldown = std::nullopt);

class AliveToken {
public:
    AliveToken() : alive_(std::make_shared<bool>(true)) {}
    AliveToken(const AliveToken&) = delete;
    AliveToken& operator=(const AliveToken&) = delete;
    ~AliveToken() { *alive_ = false; }

    std::weak_ptr<bool> Watch() const { return alive_; }
    static bool IsAlive(const std::weak_ptr<bool>& watch) {
        const auto alive = watch.lock();
        return alive && *alive;
    }

private:
    std::shared_ptr<bool> alive_;
};

}  // namespace Lumenrun
