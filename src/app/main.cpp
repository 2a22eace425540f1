/*
 * Turns the command line into launch options and an exit code: 2 for arguments that do not parse,
 * 0 after printing version or help, otherwise whatever Run returns.
 */
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Launch.hpp"

int main(int argc, char** argv) {
    // Skips the program name, so "glowdash --help" yields one argument.
    std::vector<std::string> args(argv + 1, argv + argc);
    Glowdash::App::LaunchOptions options;
    try {
        options = Glowdash::App::ParseLaunchOptions(args);
    } catch (const std::invalid_argument& e) {
        std::cerr << "glowdash: " << e.what() << " (glowdash --help lists the options)\n";
        return 2;
    }
    if (options.version) {
        std::cout << Glowdash::App::Version();
        return 0;
    }
    if (options.help) {
        std::cout << Glowdash::App::Help();
        return 0;
    }
    return Glowdash::App::Run(options);
}
