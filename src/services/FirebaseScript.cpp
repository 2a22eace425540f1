/*
 * Copies remote configuration into the Session whenever a fetch ends. While enabled, the component
 * listens for the manager's completion event; CopyRemoteValues then walks CopiedKeys, and CopyKey
 * converts each value to the type of its session field. The content signal goes out last.
 */
#include "services/FirebaseScript.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "core/Development.hpp"
#include "core/Session.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/FirebaseManager.hpp"

namespace Lumenrun {

using Kelmora::Utils::FirebaseManager;

void FirebaseScript::OnEnable() {
    handler_ =
        FirebaseManager::onRemoteConfigFetchComplete().Subscribe([this](bool ok) { CopyRemoteValues(ok); });
}

void FirebaseScript::OnDisable() {
    FirebaseManager::onRemoteConfigFetchComplete().Unsubscribe(handler_);
}

namespace {

void CopyKey(const FirebaseManager& firebase, Session& session, std::string_view key) {
    // A key without a value leaves its session field as it was.
    if (!firebase.HasValueRemoteConfig(key)) return;
    if (key == "default_max_games_between_interstitial_ads") {
        session.GamesBetweenInterstitialAds = firebase.GetLongValueRemoteConfig(key);
    } else if (key == "delay_in_seconds_between_interstitial_ads") {
        session.SecondsBetweenInterstitialAds = firebase.GetDoubleValueRemoteConfig(key);
    } else if (key == "content_url") {
        session.ContentUrl = firebase.GetStringValueRemoteConfig(key);
    } else if (key == "ui_version") {
        std::string version = firebase.GetStringValueRemoteConfig(key);
        // The comparison is on text, so "4" and also "01" or "1.0" are replaced by "1".
        if (version != "1" && version != "2" && version != "3") {
            Engine::Log::Warning("ui_version '" + version + "' is not 1, 2 or 3; using 1");
            version = "1";
        }
        session.UIVersion = version;
    } else if (key == "additional_loops_number") {
        const int64_t loops = firebase.GetLongValueRemoteConfig(key);
        // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping to a
        // negative count.
        session.AdditionalLoopCount = static_cast<int32_t>(std::clamp<int64_t>(
            loops, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    } else if (key == "playback_in_menu") {
        session.PlaybackInMenu = firebase.GetBoolValueRemoteConfig(key);
    }
}

}  // namespace

// The result is only logged. Values are copied after a failed fetch too, since defaults or earlier
// activated values can still be read.
void FirebaseScript::CopyRemoteValues(bool result) {
    Common::Development::Log(std::string("OnRemoteConfigFetchComplete ") + (result ? "True" : "False"));
    Session& session = Session::Instance();
    if (const FirebaseManager* firebase = FirebaseManager::Instance()) {
        for (const std::string_view key : CopiedKeys) {
            // The try is inside the loop, so a value that does not convert costs only its own
            // field and the remaining keys are still copied.
            try {
                CopyKey(*firebase, session, key);
            } catch (const std::exception& e) {
                Engine::Log::Error("remote value " + std::string(key) + " kept its default: " + e.what());
                GameTools::AnalyticsHelper::LogException(e);
            }
        }
        Engine::Log::Info("seconds between interstitial : " +
                          std::to_string(session.SecondsBetweenInterstitialAds));
    }
    // Sent after the copying so receivers see the new ContentUrl, and sent even without a manager
    // so they are not left waiting.
    GetContext().Signals().Send(SignalOnContentUrlFetched{});
}

}  // namespace Lumenrun
