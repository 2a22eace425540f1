#include "core/CsvLine.hpp"

namespace GameTools {
namespace {

bool EndsField(char c) {
    return c == ',' || c == '\r' || c == '\n';
}

// The quoted form at `start` (a double quote): the end of the body, or npos when it does not match.
// The body is as many characters and "" pairs as possible followed by a lone quote; when the line
// ends first, the longest shorter body that a "" pair closes (its first quote) is taken.
size_t QuotedBodyEnd(std::string_view line, size_t start) {
    size_t pos = start + 1;
    size_t lastPair = std::string_view::npos;  // start of the last "" token
    bool anyToken = false;
    while (pos < line.size()) {
        if (line[pos] != '"') {
            ++pos;
        } else if (pos + 1 < line.size() && line[pos + 1] == '"') {
            lastPair = pos;
            pos += 2;
        } else {
            break;
        }
        anyToken = true;
    }
    if (pos < line.size()) return anyToken ? pos : std::string_view::npos;  // a lone closing quote
    // Line ended: give tokens back until a quote can close; only a "" pair offers one, and the
    // body before it must keep at least one token.
    if (lastPair != std::string_view::npos && lastPair > start + 1) return lastPair;
    return std::string_view::npos;
}

std::string CollapseQuotes(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        out.push_back(field[i]);
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
    }
    return out;
}

}  // namespace

std::vector<std::string> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t next;
        size_t quotedEnd = line[pos] == '"' ? QuotedBodyEnd(line, pos) : std::string_view::npos;
        if (EndsField(line[pos])) {
            fields.emplace_back();
            next = pos;
        } else if (quotedEnd != std::string_view::npos) {
            fields.push_back(CollapseQuotes(line.substr(pos + 1, quotedEnd - pos - 1)));
            next = quotedEnd + 1;
        } else {
            size_t end = pos;
            while (end < line.size() && !EndsField(line[end])) ++end;
            fields.push_back(CollapseQuotes(line.substr(pos, end - pos)));
            next = end;
        }
        if (next < line.size() && line[next] == ',') ++next;
        // An empty match (a field ended by CR with no comma) moves the scan on by one character.
        pos = next == pos ? pos + 1 : next;
    }
    return fields;
}

}  // namespace GameTools
