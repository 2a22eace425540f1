/*
 * Parses comma-separated note maps into note records, and can lay one map's stringIndex values
 * over another's. ReadMap takes the text line by line, has SplitFields cut each line into views,
 * and lets a LineParser convert them column by column. A column that does not convert throws with
 * the line number, and no notes are returned. The views point into the text or a local copy, so
 * they serve only while their line is being parsed.
 */
#include "gameplay/MapReader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/SharedChunks.hpp"
#include "platform/engine/Resources.hpp"

namespace GameTools {

using Kelmora::Data::NoteData;
using Kelmora::Data::NoteDataType;
using Kelmora::Data::NoteList;

MapFormatError::MapFormatError(std::size_t line, const std::string& message)
    : std::runtime_error("Note map format error at line " + std::to_string(line) + ": " + message),
      line_(line) {}

namespace {

constexpr std::size_t kFieldCount = 9;
constexpr std::string_view kHeader = "duration";

// The line feed is absent because ReadMap cuts the text there. kByteClass must list the same
// characters, or the split of the blank-free copy could report blanks again.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Byte classes for the one-pass split: 1 a comma, 2 a blank, 0 anything else.
constexpr std::array<uint8_t, 256> kByteClass = [] {
    std::array<uint8_t, 256> table{};
    table[static_cast<unsigned char>(',')] = 1;
    for (char c : {' ', '\t', '\r', '\v', '\f'}) table[static_cast<unsigned char>(c)] = 2;
    return table;
}();

// A field quoted for an error message: bounded in length, control bytes shown as "?".
std::string Quote(std::string_view field) {
    constexpr std::size_t kMax = 32;
    std::string out = "\"";
    for (std::size_t i = 0; i < field.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    if (field.size() > kMax) out += "...";
    return out + "\"";
}

// No real count reaches this value, as a line has at most one field more than it has characters.
constexpr std::size_t kBlanks = static_cast<std::size_t>(-1);

// Splits a line at commas in one pass; kBlanks when the line has a blank before its end (a
// CR or other blanks only at the very end are dropped). Fields past the ninth are counted only.
std::size_t SplitFields(std::string_view line, std::array<std::string_view, kFieldCount>& fields) {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    // The result is the number of commas plus one: an empty line counts as one field, and "a,b,"
    // as three, the last one empty.
    std::size_t count = 0;
    std::size_t from = 0;
    const char* data = line.data();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const uint8_t kind = kByteClass[static_cast<unsigned char>(data[i])];
        if (kind == 0) continue;
        if (kind == 2) return kBlanks;
        if (count < kFieldCount) fields[count] = line.substr(from, i - from);
        ++count;
        from = i + 1;
    }
    if (count < kFieldCount) fields[count] = line.substr(from);
    return count + 1;
}

// Refers to the caller's field array without copying it, so it must not outlive that array. The
// line number is used only in errors.
class LineParser {
public:
    LineParser(std::size_t line, const std::array<std::string_view, kFieldCount>& fields)
        : line_(line), fields_(fields) {}

    // Reads the magnitude and then restores the sign: "-1.5" is parsed as 1.5 and negated.
    // Leftover text as in "1.5x", an empty field and a value too large for float all fail. The
    // isfinite test is needed because from_chars accepts "inf" and "nan".
    float Real(std::size_t column, const char* name) const {
        std::string_view f = Unsigned(fields_[column]);
        float value = 0.0f;
        auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value, std::chars_format::general);
        if (ec != std::errc() || end != f.data() + f.size() || f.empty() || !std::isfinite(value)) {
            Fail(column, name, "is not a number");
        }
        return Negative(fields_[column]) ? -value : value;
    }

    int32_t Whole(std::size_t column, const char* name) const {
        std::string_view f = fields_[column];
        if (!f.empty() && f.front() == '+') f.remove_prefix(1);
        int32_t value = 0;
        auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), value);
        // 2147483648 does not fit and sets ec, while "3.0" stops at the point with text left over;
        // both are errors.
        if (ec != std::errc() || end != f.data() + f.size() || f.empty())
            Fail(column, name, "is not a whole number");
        return value;
    }

    bool Truth(std::size_t column, const char* name) const {
        const std::string_view f = fields_[column];
        if (EqualsNoCase(f, "true")) return true;
        if (EqualsNoCase(f, "false")) return false;
        Fail(column, name, "is not True or False");
    }

    // A member's name or number; anything else is Single.
    NoteDataType Type(std::size_t column) const {
        const std::string_view f = fields_[column];
        for (NoteDataType t :
             {NoteDataType::Single, NoteDataType::Multi, NoteDataType::Slash, NoteDataType::Shake}) {
            if (f == Kelmora::Data::NoteDataTypeName(t)) return t;
        }
        std::string_view digits = f;
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        // Begins at -1, outside the accepted range, which is checked before the cast so that only
        // 0 to 3 become enum values. "2" gives the member numbered 2; "7" falls through to Single
        // without an error.
        int64_t number = -1;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() && number >= 0 &&
            number <= 3) {
            return static_cast<NoteDataType>(number);
        }
        return NoteDataType::Single;
    }

private:
    // from_chars takes no leading "+"; the sign is handled here so "+1.5" and "-1.5" both read.
    static std::string_view Unsigned(std::string_view f) {
        if (!f.empty() && (f.front() == '+' || f.front() == '-')) f.remove_prefix(1);
        if (!f.empty() && (f.front() == '+' || f.front() == '-')) return {};  // no double signs
        return f;
    }
    static bool Negative(std::string_view f) { return !f.empty() && f.front() == '-'; }

    // Only `a` is folded, so the second argument must already be lower case. Folding covers A to Z
    // and ignores the locale.
    static bool EqualsNoCase(std::string_view a, std::string_view lower) {
        if (a.size() != lower.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lower[i]) return false;
        }
        return true;
    }

    [[noreturn]] void Fail(std::size_t column, const char* name, const char* what) const {
        throw MapFormatError(line_, std::string(name) + " " + Quote(fields_[column]) + " " + what);
    }

    std::size_t line_;
    const std::array<std::string_view, kFieldCount>& fields_;
};

}  // namespace

// Notes come back in text order; sorting by time is left to ReadLevelBlocks.
NoteList MapReader::ReadMap(std::string_view csv) {
    // A byte-order mark is not part of the first line.
    if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);

    NoteList notes;
    Common::SharedChunks<NoteData> records;
    // A note line has at least 23 characters, which bounds the notes whatever the text holds.
    const auto lines = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) + 1;
    notes.reserve(std::min(lines, csv.size() / 24 + 1));
    // After a second split the fields point into this string, so it must stay unchanged until the
    // line is parsed.
    std::string compact;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // With <=, a text that ends in a line feed yields one more, empty line, which the field count
    // skips. On the last line start becomes size + 1 and ends the loop.
    while (start <= csv.size()) {
        std::size_t end = csv.find('\n', start);
        if (end == std::string_view::npos) end = csv.size();
        const std::string_view line = csv.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        // Applies to any line, so a repeated header is skipped too.
        if (line.starts_with(kHeader)) continue;
        std::array<std::string_view, kFieldCount> fields{};
        std::size_t count = SplitFields(line, fields);
        if (count == kBlanks) {
            // Rare: blanks inside the line. Split a copy without them.
            compact.clear();
            for (char c : line) {
                if (!IsBlank(c)) compact += c;
            }
            count = SplitFields(compact, fields);
        }
        // Drops empty lines and lines without a comma. From 2 to 8 fields is an error, and fields
        // past the ninth are ignored.
        if (count < 2) continue;
        if (count < kFieldCount) {
            throw MapFormatError(lineNumber, std::to_string(count) + " fields, 9 expected");
        }

        const LineParser p(lineNumber, fields);
        auto note = records.Make();
        // Columns are read left to right, so of two bad ones the leftmost is reported.
        note->duration = p.Real(0, "duration");
        note->type = p.Type(1);
        note->isSlash = p.Truth(2, "isSlash");
        note->isShake = p.Truth(3, "isShake");
        note->timeAppear = p.Real(4, "timeAppear");
        note->nodeID = p.Whole(5, "nodeID");
        note->stringIndex = p.Whole(6, "stringIndex");
        note->noteOrder = p.Whole(7, "noteOrder");
        note->numberNoteID = p.Whole(8, "numberNoteID");
        notes.push_back(std::move(note));
    }
    return notes;
}

NoteList MapReader::ReadMap(const Engine::Resources& resources, const std::string& name) {
    const std::string path = kMapsFolder + name;
    std::optional<std::string> text = resources.LoadText(path);
    // MapFormatError is a runtime_error too, so a handler for that type catches both a missing and
    // a malformed map.
    if (!text) throw std::runtime_error("Note map not found: " + path);
    return ReadMap(*text);
}

// Pairs notes by position and copies stringIndex, the value ReadLevelBlocks turns into platform,
// orb or hoop. The records in firstLayer change although the list is const. Sizes are compared
// before the first write, so a mismatch alters nothing; a pair with a null on either side is
// skipped.
void MapReader::MergeNotes(const NoteList& firstLayer, const NoteList& secondLayer) {
    if (firstLayer.size() != secondLayer.size()) {
        throw std::invalid_argument(
            "firstLayer and secondLayer should be same size: " + std::to_string(firstLayer.size()) + " & " +
            std::to_string(secondLayer.size()));
    }
    for (std::size_t i = 0; i < firstLayer.size(); ++i) {
        if (firstLayer[i] && secondLayer[i]) firstLayer[i]->stringIndex = secondLayer[i]->stringIndex;
    }
}

}  // namespace GameTools
