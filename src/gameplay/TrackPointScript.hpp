#pragma once

#include <string>

#include "platform/engine/GameObject.hpp"

namespace Lumenrun {

// The block track's progress marker; the track writes "25%", "50%", "75%" or "100%" into its label.
class TrackPointScript : public Engine::Component {
public:
    // The label's text.
    std::string Text;
};

}  // namespace Lumenrun
