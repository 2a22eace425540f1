#include <cstdlib>
#include <iostream>

#include "tool/Commands.hpp"

namespace Glowdash::Tool {

void Fail(const std::string& message) {
    std::cerr << message << '\n';
    std::exit(1);
}

}  // namespace Glowdash::Tool

int main(int argc, char** argv) {
    try {
        CLI::App app{"glowdash-tool: Glow Dash content and data tool"};
        app.require_subcommand(1);
        Glowdash::Tool::RegisterMidiCommands(app);
        Glowdash::Tool::RegisterContentCommands(app);
        Glowdash::Tool::RegisterSongCommands(app);
        Glowdash::Tool::RegisterAudioCommands(app);
        Glowdash::Tool::RegisterSaveCommands(app);
        Glowdash::Tool::RegisterCatalogueCommands(app);
        Glowdash::Tool::RegisterLevelCommands(app);
        Glowdash::Tool::RegisterBpmCommands(app);
        Glowdash::Tool::RegisterBackgroundCommands(app);
        try {
            app.parse(argc, argv);
        } catch (const CLI::ParseError& e) {
            return app.exit(e) == 0 ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
