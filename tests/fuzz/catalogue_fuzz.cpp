// libFuzzer target: the catalogue CSV parser over arbitrary text. A catalogue that loads exports
// and loads again to the same songs.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/ContentPack.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view csv(reinterpret_cast<const char*>(data), size);
    try {
        Lumenrun::ContentPack pack = Lumenrun::ContentPack::LoadFromCSV(csv);
        const std::string exported = Lumenrun::ContentPack::ToCsvString(pack);
        Lumenrun::ContentPack again = Lumenrun::ContentPack::LoadFromCSV(exported);
        if (again.TrackPack.size() != pack.TrackPack.size()) std::abort();
        for (size_t i = 0; i < pack.TrackPack.size(); ++i) {
            const auto& a = pack.TrackPack[i];
            const auto& b = again.TrackPack[i];
            if (a.Name != b.Name || a.SongId != b.SongId || a.Index != b.Index || a.Price != b.Price ||
                a.DirectUrl != b.DirectUrl || a.EndH != b.EndH) {
                std::abort();
            }
        }
    } catch (const Lumenrun::CatalogueError&) {
    }
    return 0;
}
