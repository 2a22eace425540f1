// The start scene's content-tool start-up: configures the listing from the deployment, lists the
// folder with its songs paired to their note files, and opens the content-tool scene.
//
// - `Begin()`: KelContentTool::Configure(Deployment()), InitSortingType(SortByLastUpdate),
//   LoadDataWithContentFiles. On `Success` the list becomes ContentToolSession.ContentList (an
//   empty folder gives an empty list) and ScenesMap.ContentToolScene opens. Otherwise the error
//   "ContentTool: result " + info is logged and `ErrorPanel` shows with `ErrorText` = info; its
//   retry button calls `Begin()` again (one listing at a time).
// - An answer that comes after this component is gone does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "content/ContentToolDeployment.hpp"
#include "platform/engine/GameObject.hpp"

namespace Engine::UI {
class Text;
}

namespace Lumenrun {

class ContentToolStartUp : public Engine::Component {
public:
    // The deployment values; ContentToolDeployment::FromProcess when empty.
    std::function<Kelmora::ContentTool::ContentToolDeployment()> Deployment;
    Engine::GameObject* ErrorPanel = nullptr;
    Engine::UI::Text* ErrorText = nullptr;

    void Begin();
    bool Listing() const { return listing_; }

protected:
    void OnDestroy() override;

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool listing_ = false;
};

}  // namespace Lumenrun
