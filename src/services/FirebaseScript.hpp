// Copies the fetched remote values into Session and tells the start scene to move on.
//
// While enabled its copy step is subscribed to FirebaseManager::onRemoteConfigFetchComplete. The
// copy step logs "OnRemoteConfigFetchComplete " + the result, then reads each key of `CopiedKeys`
// on its own into Session:
// - a key with neither a fetched value nor a registered default is not copied (Session keeps its
//   value);
// - a value that does not convert keeps only that key's Session value; it is logged as an error
//   and reported through AnalyticsHelper::LogException;
// - "ui_version" other than "1", "2" or "3" becomes "1" (logged); "additional_loops_number" is
//   clamped to the 32-bit range.
// Then it logs "seconds between interstitial : " + the stored seconds and, in every case, sends
// SignalOnContentUrlFetched.
#pragma once

#include <array>
#include <string_view>

#include "platform/engine/GameObject.hpp"
#include "platform/sdk/SdkEvent.hpp"

namespace Lumenrun {

class FirebaseScript : public Engine::Component {
public:
    static constexpr std::array<std::string_view, 6> CopiedKeys = {
        "default_max_games_between_interstitial_ads",
        "delay_in_seconds_between_interstitial_ads",
        "content_url",
        "ui_version",
        "additional_loops_number",
        "playback_in_menu"};

    void CopyRemoteValues(bool result);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Engine::Sdk::SdkEvent<bool>::Id handler_ = 0;
};

}  // namespace Lumenrun
