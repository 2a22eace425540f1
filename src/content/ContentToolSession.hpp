// What the content tool keeps across scenes: the listed songs and the chosen one. One per
// context (`Instance`), made on first use.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "content/KelContentTool.hpp"

namespace Lumenrun {

class ContentToolSession {
public:
    int32_t SelectedTrackIndex = 0;
    // None until the start-up has listed the folder.
    std::optional<std::vector<Kelmora::ContentTool::KelInfoWithContent>> ContentList;

    static ContentToolSession& Instance();

    // ContentList[SelectedTrackIndex]; null when there is no such entry.
    const Kelmora::ContentTool::KelInfoWithContent* SelectedTrack() const;
};

}  // namespace Lumenrun
