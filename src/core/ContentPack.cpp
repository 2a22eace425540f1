/*
 * Turns catalogue text into songs and back, and answers lookups by song identifier. LoadFromCSV
 * cuts the text into lines, ParseRow splits each into fields, and RowReader converts them, naming
 * row and column in the CatalogueError when a value is bad. The column order is shared by
 * kColumnNames, ParseRow, ToCsvString and the header, so a change to one has to be made in all of
 * them. Lookups scan TrackPack from the front, so its order decides both indexes and which earlier
 * song unlocks a later one.
 */
#include "core/ContentPack.hpp"

#include <cctype>
#include <charconv>
#include <limits>

#include "core/CsvLine.hpp"
#include "save/DataSave.hpp"

namespace Lumenrun {
namespace {

const char* const kColumnNames[ContentPack::kColumns] = {
    "Name",      "Index",      "MostPlayed",        "IsTutorial",      "SongId", "BPM", "DirectUrl",
    "PriceType", "PriceValue", "MainThemAssetName", "MapCSVAssetName", "StartH", "EndH"};

// A fixed set of characters, so the result does not depend on the locale as std::isspace would.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Holds a reference to the fields, so it must not outlive them. Columns are not range-checked
// here; ParseRow checks the field count before making a reader.
class RowReader {
public:
    RowReader(const std::vector<std::string>& fields, size_t row) : fields_(fields), row_(row) {}

    const std::string& Text(size_t column) const { return fields_[column]; }

    // A 32-bit signed decimal with an optional sign and surrounding blanks.
    int32_t Int(size_t column) const {
        std::string_view s = Trim(fields_[column]);
        bool negative = false;
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
            negative = s.front() == '-';
            s.remove_prefix(1);
        }
        // Catches a blank field as well as a lone sign.
        if (s.empty()) Fail(column, "Input string was not in a correct format.");
        int64_t value = 0;
        for (char c : s) {
            if (c < '0' || c > '9') Fail(column, "Input string was not in a correct format.");
            value = value * 10 + (c - '0');
            // The limit is one above the int32 maximum so that "-2147483648" gets through before
            // its sign is applied. Testing after every digit also keeps a long run of digits from
            // overflowing the int64.
            if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) {
                Fail(column, "Value was either too large or too small for an Int32.");
            }
        }
        if (negative) value = -value;
        // Stops an unsigned 2147483648, which the looser check in the loop lets through.
        if (value > std::numeric_limits<int32_t>::max()) {
            Fail(column, "Value was either too large or too small for an Int32.");
        }
        return static_cast<int32_t>(value);
    }

    // "True" or "False" in any letter case, with surrounding blanks.
    bool Bool(size_t column) const {
        std::string lower(Trim(fields_[column]));
        // std::tolower is undefined for negative values, which a plain char may hold for non-ASCII
        // bytes, hence the cast to unsigned char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "true") return true;
        if (lower == "false") return false;
        Fail(column, "String was not recognized as a valid Boolean.");
    }

    // A member's name (case-sensitive) or number; any other text counts as SCORE.
    Price::Type PriceType(size_t column) const {
        std::string_view s = Trim(fields_[column]);
        if (auto named = Price::TypeFromName(s)) return *named;
        int32_t number = -1;
        auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), number);
        // The whole text has to be consumed and the number in range: "1" is taken as a number,
        // while "1x", "7" and an empty field fall through to SCORE.
        if (error == std::errc() && end == s.data() + s.size() && number >= 0 && number <= 2) {
            return static_cast<Price::Type>(number);
        }
        return Price::Type::SCORE;
    }

    // Being noreturn lets Bool end with a call to it without a return value.
    [[noreturn]] void Fail(size_t column, const std::string& message) const {
        throw CatalogueError("catalogue row " + std::to_string(row_) + ", column " + std::to_string(column) +
                             " (" + kColumnNames[column] + "): " + message);
    }

private:
    const std::vector<std::string>& fields_;
    size_t row_;
};

TrackData ParseRow(std::string_view line, size_t row) {
    std::vector<std::string> fields = GameTools::SplitCsvLine(line);
    // Extra fields are accepted. A line ending in CR needs this, because SplitCsvLine turns that
    // CR into an additional empty field, making 14 of a full row.
    if (fields.size() < ContentPack::kColumns) {
        throw CatalogueError("catalogue row " + std::to_string(row) + ": missing value (" +
                             std::to_string(fields.size()) + " of " + std::to_string(ContentPack::kColumns) +
                             " fields)");
    }
    RowReader r(fields, row);
    TrackData track;
    track.Name = r.Text(0);
    track.Index = r.Int(1);
    track.MostPlayed = r.Bool(2);
    track.IsTutorial = r.Bool(3);
    track.SongId = r.Text(4);
    track.BPM = r.Int(5);
    track.DirectUrl = r.Text(6);
    Price::Type type = r.PriceType(7);
    track.Price = Price(type, r.Int(8));
    track.MainThemAssetName = r.Text(9);
    track.MapCSVAssetName = r.Text(10);
    track.StartH = r.Int(11);
    track.EndH = r.Int(12);
    return track;
}

// An empty value stays bare: "" would read back as one double quote.
void AppendQuoted(std::string& out, std::string_view value) {
    if (value.empty()) return;
    out.push_back('"');
    for (char c : value) {
        out.push_back(c);
        // Doubles the quote, so a"b is written as "a""b" and SplitCsvLine collapses the pair
        // again.
        if (c == '"') out.push_back('"');
    }
    out.push_back('"');
}

}  // namespace

ContentPack ContentPack::LoadFromCSV(std::string_view csv) {
    ContentPack pack;
    // Empty lines at the end (a final line break) hold no song; every other line must be one.
    while (!csv.empty() && csv.back() == '\n') csv.remove_suffix(1);
    // The first line is skipped without being compared to kCsvHeader, so a text with no header
    // loses its first song.
    size_t lineStart = csv.find('\n');
    if (lineStart == std::string_view::npos) return pack;  // the header alone
    ++lineStart;
    // Rows count from 1 at the first song, so row 1 in an error message is the second line of the
    // text. An empty line between songs yields no fields and makes ParseRow throw.
    for (size_t row = 1;; ++row) {
        size_t lineEnd = csv.find('\n', lineStart);
        std::string_view line =
            csv.substr(lineStart, lineEnd == std::string_view::npos ? csv.npos : lineEnd - lineStart);
        pack.TrackPack.push_back(ParseRow(line, row));
        // The trailing line feeds are gone by now, so the last song is the line without one.
        if (lineEnd == std::string_view::npos) break;
        lineStart = lineEnd + 1;
    }
    return pack;
}

std::string ContentPack::ToCsvString(const ContentPack& content) {
    std::string out = std::string(kCsvHeader) + "\n";
    for (const TrackData& t : content.TrackPack) {
        // A song without a price is written with the values of a default Price, so it reads back
        // with a price set.
        Price price = t.Price.value_or(Price());
        const std::string values[kColumns] = {t.Name,
                                              std::to_string(t.Index),
                                              t.MostPlayed ? "True" : "False",
                                              t.IsTutorial ? "True" : "False",
                                              t.SongId,
                                              std::to_string(t.BPM),
                                              t.DirectUrl,
                                              std::string(Price::TypeName(price.PriceType)),
                                              std::to_string(price.Value),
                                              t.MainThemAssetName,
                                              t.MapCSVAssetName,
                                              std::to_string(t.StartH),
                                              std::to_string(t.EndH)};
        for (size_t i = 0; i < kColumns; ++i) {
            if (i > 0) out.push_back(',');
            AppendQuoted(out, values[i]);
        }
        out.push_back('\n');
    }
    return out;
}

const TrackData* ContentPack::GetBySongId(std::string_view songId) const {
    for (const TrackData& t : TrackPack) {
        if (t.SongId == songId) return &t;
    }
    return nullptr;
}

TrackData* ContentPack::GetBySongId(std::string_view songId) {
    // Casting const away is sound because this overload runs only on a non-const pack.
    return const_cast<TrackData*>(static_cast<const ContentPack&>(*this).GetBySongId(songId));
}

const TrackData& ContentPack::GetBySongId(std::string_view songId, int32_t& index) const {
    // GetIndex throws before the assignment, so `index` keeps its old value when the song is not
    // found.
    index = GetIndex(songId);
    return TrackPack[static_cast<size_t>(index)];
}

int32_t ContentPack::GetIndex(std::string_view songId) const {
    for (size_t i = 0; i < TrackPack.size(); ++i) {
        if (TrackPack[i].SongId == songId) return static_cast<int32_t>(i);
    }
    throw std::out_of_range("Not found song with id: " + std::string(songId));
}

bool ContentPack::IsPrevSimpleTrackComplete(std::string_view songId, const DataSave& dataSave) const {
    const TrackData* track = nullptr;
    return IsPrevSimpleTrackComplete(songId, dataSave, track);
}

bool ContentPack::IsPrevSimpleTrackComplete(std::string_view songId, const DataSave& dataSave,
                                            const TrackData*& track) const {
    track = nullptr;
    if (songId.empty()) return true;
    // Walks back from the song just before this one. For the song at index 3, if index 2 is not a
    // SCORE song and index 1 is, index 1 alone decides. The first song starts at -1, skips the
    // loop and counts as unlocked.
    for (int32_t i = GetIndex(songId) - 1; i >= 0; --i) {
        const TrackData& earlier = TrackPack[static_cast<size_t>(i)];
        // A song without a price is judged by the type of a default Price.
        if (earlier.Price.value_or(Price()).PriceType != Price::Type::SCORE) continue;
        track = &earlier;
        // A song the save has no record of has no stars.
        const ContentTrackSave* record =
            dataSave.ContentTracks ? dataSave.ContentTracks->Find(earlier.SongId) : nullptr;
        return record && record->IsLevelComplete();
    }
    return true;
}

}  // namespace Lumenrun
