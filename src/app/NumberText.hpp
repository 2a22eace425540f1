// Numbers typed by people (command-line options, script arguments).
#pragma once

#include <optional>
#include <string>

namespace Glowdash::App {

// `text` read whole as a finite decimal number (the forms std::stod reads); none when anything
// is left over, nothing is read, or the value is infinite or not a number.
std::optional<double> ParseFiniteNumber(const std::string& text);

}  // namespace Glowdash::App
