#include <iostream>
#include <optional>
#include <string>

#include "tool/Commands.hpp"
#include "tool/Output.hpp"

namespace Glowdash::Tool {

void Fail(const std::string& message) {
    throw Failure{message};
}

}  // namespace Glowdash::Tool

namespace {

std::string SubcommandNames(CLI::App& group) {
    std::string names;
    for (const CLI::App* sub : group.get_subcommands([](CLI::App*) { return true; }))
        names += (names.empty() ? "" : ", ") + sub->get_name();
    return names;
}

// Follows the leading words of the command line down the subcommand groups. `path` becomes the
// command they name ("glowdash-tool save"); the result is the mistake made there, if any: a word
// that names no subcommand of the group or an option it does not have, or a group given without
// a subcommand (its own options, such as --help, are left to the parser).
std::optional<std::string> CheckSubcommands(CLI::App& app, int argc, char** argv, std::string& path) {
    CLI::App* group = &app;
    path = "glowdash-tool";
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (group->get_subcommands([](CLI::App*) { return true; }).empty()) return std::nullopt;
        if (word.rfind('-', 0) == 0) {
            if (group->get_option_no_throw(word.substr(0, word.find('='))) != nullptr) return std::nullopt;
            return "unknown option '" + word + "'";
        }
        CLI::App* next = nullptr;
        for (CLI::App* sub : group->get_subcommands([](CLI::App*) { return true; }))
            if (sub->check_name(word)) next = sub;
        if (next == nullptr)
            return "unknown subcommand '" + word + "' (one of: " + SubcommandNames(*group) + ")";
        group = next;
        path += " " + word;
    }
    if (group->get_require_subcommand_min() > 0)
        return "needs a subcommand (one of: " + SubcommandNames(*group) + ")";
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        CLI::App app{"glowdash-tool: Glow Dash content and data tool"};
        app.require_subcommand(1);
        app.set_version_flag("--version", "glowdash-tool " GLOWDASH_VERSION, "print the version and exit");
        Glowdash::Tool::RegisterMidiCommands(app);
        Glowdash::Tool::RegisterContentCommands(app);
        Glowdash::Tool::RegisterSongCommands(app);
        Glowdash::Tool::RegisterContentServerCommands(app);
        Glowdash::Tool::RegisterAudioCommands(app);
        Glowdash::Tool::RegisterSaveCommands(app);
        Glowdash::Tool::RegisterCatalogueCommands(app);
        Glowdash::Tool::RegisterLevelCommands(app);
        Glowdash::Tool::RegisterBpmCommands(app);
        Glowdash::Tool::RegisterBackgroundCommands(app);
        Glowdash::Tool::RegisterNotificationsCommands(app);
        Glowdash::Tool::RegisterSyncCommands(app);
        // Usage mistakes are failures like any other: one line on standard error, exit 1.
        std::string path;
        if (const auto mistake = CheckSubcommands(app, argc, argv, path))
            Glowdash::Tool::Fail(path + ": " + *mistake + "; " + path + " --help explains");
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            if (e.get_exit_code() == 0) return app.exit(e);  // --help
            Glowdash::Tool::Fail(path + ": " + e.what() + "; " + path + " --help explains");
        }
    } catch (const Glowdash::Tool::Failure& failure) {
        std::cerr << Glowdash::Tool::Printable(failure.message) << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << Glowdash::Tool::Printable(e.what()) << '\n';
        return 1;
    } catch (...) {
        std::cerr << "glowdash-tool: unexpected failure\n";
        return 1;
    }
    return 0;
}
