// The menu's song row for screens below the menu (the finish screen's offers): ITrackOfferRows over
// TrackItemViewsHolder, without the preview dish. A row is drawn at the menu's row size
// (TrackItemViewsHolder::TrackRowSize) scaled to the width of the parent it is made under.
#pragma once

#include <memory>

#include "presentation/ITrackOfferRows.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

class MenuTrackOfferRows : public ITrackOfferRows {
public:
    explicit MenuTrackOfferRows(Engine::Context& context) : context_(context) {}
    std::unique_ptr<ITrackOfferRow> CreateRow(Engine::Transform& parent) override;

private:
    Engine::Context& context_;
};

}  // namespace Lumenrun
