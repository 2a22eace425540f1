/*
 * Checks that asking for a font without a name finds the bundled Lato files, that their licence
 * lies beside them and that both weights have sample Latin, digit and Cyrillic glyphs.
 */
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <filesystem>

#include "platform/engine/Resources.hpp"
#include "platform/ui/Graphic.hpp"

using namespace Engine;

namespace {

TEST(ShippedFont, IsTheDefaultAndCoversTheLocalisedTexts) {
    Resources assets = Resources::Default();
    auto regular = UI::FindFont(assets, "", false);
    auto bold = UI::FindFont(assets, "", true);
    ASSERT_TRUE(regular && bold);
    EXPECT_EQ(std::filesystem::path(*regular).filename(), "Lato-Regular.ttf");
    EXPECT_EQ(std::filesystem::path(*bold).filename(), "Lato-Bold.ttf");
    EXPECT_TRUE(std::filesystem::is_regular_file(assets.Root() / "fonts" / "Lato-OFL.txt"));
    // TTF_Init runs only when the library is not up yet.
    ASSERT_TRUE(TTF_WasInit() > 0 || TTF_Init() == 0);
    for (const auto& path : {*regular, *bold}) {
        TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
        ASSERT_NE(font, nullptr) << path;
        // English and Russian texts of the localisation table, digits and the "x3" multiplier.
        for (Uint16 ch :
             {Uint16{'A'}, Uint16{'x'}, Uint16{'7'}, Uint16{0x042F}, Uint16{0x0451}, Uint16{0x0436}})
            EXPECT_NE(TTF_GlyphIsProvided(font, ch), 0) << path << " " << ch;
        // The glyph checks above do not abort the test, so the font is closed even when one fails.
        TTF_CloseFont(font);
    }
}

}  // namespace
