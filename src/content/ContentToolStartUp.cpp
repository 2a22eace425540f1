/*
 * Starts a listing and handles its answer in a callback, which ends either in a scene change or in
 * an error panel from which Begin can run again.
 */
#include "content/ContentToolStartUp.hpp"

#include "content/ContentToolSession.hpp"
#include "content/KelContentTool.hpp"
#include "core/ScenesMap.hpp"
#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

using namespace Kelmora::ContentTool;

void ContentToolStartUp::Begin() {
    // Stays set until the callback arrives, so a second call during a running listing is dropped.
    if (listing_) return;
    listing_ = true;
    if (ErrorPanel != nullptr) ErrorPanel->SetActive(false);
    KelContentTool::Configure(Deployment ? Deployment() : ContentToolDeployment::FromProcess());
    KelContentTool::InitSortingType(KelContentSortingType::SortByLastUpdate);
    // The callback holds its own share of the flag, which therefore outlives the component. It
    // must be tested before any member is touched, since `this` may be gone by then.
    KelContentTool::LoadDataWithContentFiles([this, alive = alive_](const KelInfoWithContentResult& result) {
        if (!*alive) return;
        listing_ = false;
        if (result.resultCode == KelContentResultCode::Success) {
            // A success without data is stored as an empty list, which keeps it distinct from "not
            // listed yet".
            ContentToolSession::Instance().ContentList =
                result.linkData.value_or(std::vector<KelInfoWithContent>{});
            const auto scenes = Session::Instance().ScenesMap();
            GetContext().LoadScene(scenes && !scenes->ContentToolScene.empty()
                                       ? scenes->ContentToolScene
                                       : std::string("ContentToolScene"));
            return;
        }
        Engine::Log::Error("ContentTool: result " + result.info);
        if (ErrorText != nullptr) ErrorText->SetText(result.info);
        if (ErrorPanel != nullptr) ErrorPanel->SetActive(true);
    });
}

// Pending callbacks share this flag and return at once when they find it false.
void ContentToolStartUp::OnDestroy() {
    *alive_ = false;
}

}  // namespace Lumenrun
