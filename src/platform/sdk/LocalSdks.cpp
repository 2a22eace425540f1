#include "platform/sdk/LocalSdks.hpp"

#include "platform/engine/Context.hpp"
#include "platform/engine/Resources.hpp"

namespace Engine::Sdk {

// Passes no notifier, so `ShowDue` shows nothing for an object built this way.
LocalSdks::LocalSdks(Context& context)
    : LocalSdks(context, AdNetworkSettings::Load(context.Assets().Root() / "settings" / "AdNetwork.json"),
                LocalFirebaseSettings::Load(context.Assets().Root() / "settings" / "Firebase.json")) {}

// The clock and icon lambdas hold references into the context.
LocalSdks::LocalSdks(Context& context, AdNetworkSettings adNetwork, LocalFirebaseSettings firebase,
                     std::unique_ptr<IDesktopNotifier> notifier)
    : context_(context),
      recorder_(context.DataFolder() / AnalyticsRecorder::FileName,
                [&time = context.GetTime()] { return time.RealTime(); }),
      engineAnalytics_(recorder_),
      attribution_(recorder_),
      adNetwork_(std::move(adNetwork), [&time = context.GetTime()] { return time.RealTime(); }),
      tracker_(context.Prefs()),
      firebase_(std::make_unique<LocalFirebase>(std::move(firebase), recorder_, context.MainThread())),
      nativeBridge_(context.MainThread()),
      houseAds_(nativeBridge_),
      device_(adNetwork_, context.MainThread()),
      notifier_(std::move(notifier)),
      notifications_(std::make_unique<DesktopNotifications>(
          context.DataFolder(), [] { return std::chrono::system_clock::now(); }, notifier_.get(),
          [&assets = context.Assets()](std::string_view icon) {
              const auto file = assets.Resolve("icons/" + std::string(icon) + ".svg");
              return file ? file->string() : std::string();
          })),
      tickTarget_(std::make_shared<LocalAdNetwork*>(&adNetwork_)) {
    // The hook stays with the context after this object is gone. `tickTarget_` is declared last
    // and so destroyed first; from then on `lock` yields null and the hook does nothing, instead
    // of ticking a destroyed network.
    context.AddFrameHook([weak = std::weak_ptr<LocalAdNetwork*>(tickTarget_)](Context& c) {
        if (auto target = weak.lock()) (*target)->Tick(c.GetTime().RealTime());
    });
}

LocalSdks::~LocalSdks() {
    context_.Objects().DestroyAll();
    // Reset by hand so that it ends before the other members; by declaration order the native
    // bridge and device would go first.
    firebase_.reset();
}

}  // namespace Engine::Sdk
