#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace GameTools {

// The fields of one catalogue line, left to right. A field is empty when a comma or CR follows
// directly; a double-quoted run of at least one character, where "" stands for ", may hold commas
// and CRs; otherwise it runs up to the next comma or CR. One comma after a field is consumed. So a
// comma at the end of the line adds no field, a CR adds an empty one, and spaces belong to the
// field. Every "" in a field (quoted or not) then becomes one ".
std::vector<std::string> SplitCsvLine(std::string_view line);

}  // namespace GameTools
