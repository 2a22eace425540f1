#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackData.hpp"

namespace Lumenrun {

class DataSave;

// A catalogue text that does not load: the parser's message, with the row and column.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The song catalogue, in catalogue order; a song's position is its catalogue index.
class ContentPack {
public:
    static constexpr size_t kColumns = 13;
    static constexpr const char* kCsvHeader =
        "0 Name, 1 Index, 2 MostPlayed, 3 IsTutorial, 4 SongId, 5 BPM, 6 DirectUrl, 7 PriceType, 8 "
        "PriceValue, "
        "9 MainThemClip.name, 10 MapCSV.name, 11 StartH, 12 EndH";

    std::vector<TrackData> TrackPack;

    // One song per line after the header line; empty lines at the very end (a final line break)
    // are ignored, any other line that is not a song fails. Throws CatalogueError.
    static ContentPack LoadFromCSV(std::string_view csv);
    // The header and one line per song, every value between double quotes (a quote inside a
    // value doubled, an empty value written as nothing), each line ended by a line feed.
    static std::string ToCsvString(const ContentPack& content);

    // The first song with that identifier, or nullptr.
    const TrackData* GetBySongId(std::string_view songId) const;
    TrackData* GetBySongId(std::string_view songId);
    // The same with its index; throws std::out_of_range "Not found song with id: <id>".
    const TrackData& GetBySongId(std::string_view songId, int32_t& index) const;
    int32_t GetIndex(std::string_view songId) const;

    // Whether the nearest earlier SCORE song has stars (true when there is none, or for an empty
    // identifier). `track` is that song, or nullptr. An identifier not in the catalogue throws
    // as GetIndex does.
    bool IsPrevSimpleTrackComplete(std::string_view songId, const DataSave& dataSave) const;
    bool IsPrevSimpleTrackComplete(std::string_view songId, const DataSave& dataSave,
                                   const TrackData*& track) const;
};

}  // namespace Lumenrun
