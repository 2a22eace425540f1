#pragma once

#include <string>

namespace Lumenrun {

// Settings asset: the scene names of one interface version.
struct ScenesMap {
    std::string StartScene;
    std::string MenuScene;
    std::string SkinSkopScene;
    std::string GameScene;
    std::string ContentToolScene;
};

}  // namespace Lumenrun
