#include <gtest/gtest.h>
#include <sys/wait.h>

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Launch.hpp"
#include "support/RunTool.hpp"
#include "support/TempFolder.hpp"

namespace {

using TestSupport::ShellQuote;

int Shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Png {
    SDL_Surface* s = nullptr;
    explicit Png(const std::filesystem::path& path) {
        if (SDL_Surface* loaded = IMG_Load(path.string().c_str())) {
            s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Png() { SDL_FreeSurface(s); }
    uint32_t At(int x, int y) const { return static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x]; }
    static int R(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
    static int G(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
    static int B(uint32_t p) { return static_cast<int>(p & 0xFF); }
    // Pixels in the box [x0, x1) x [y0, y1) for which `pred` holds.
    template <class F>
    int Count(int x0, int y0, int x1, int y1, F pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};

// What a player sees of the lane: a coloured sky above, glowing tiles ahead, the score on top.
void ExpectLaneFrame(const Png& png) {
    ASSERT_NE(png.s, nullptr);
    ASSERT_EQ(png.s->w, 1280);
    ASSERT_EQ(png.s->h, 720);
    auto sky = [](uint32_t p) { return Png::B(p) > Png::G(p) && Png::R(p) + Png::B(p) > 30; };
    EXPECT_GT(png.Count(0, 0, 300, 60, sky), 300 * 60 * 9 / 10);  // a coloured, not black, sky
    auto horizonGlow = [](uint32_t p) { return Png::R(p) > 150; };
    EXPECT_GT(png.Count(0, 150, 1280, 200, horizonGlow), 1280 * 10);
    auto tile = [](uint32_t p) { return Png::B(p) > 180 && Png::G(p) > 150 && Png::R(p) < 170; };
    EXPECT_GT(png.Count(400, 300, 900, 720, tile), 20000);  // tiles run down the middle of the screen
    EXPECT_LT(png.Count(0, 400, 150, 720, tile), 1000);     // and not at the far sides
    auto white = [](uint32_t p) { return Png::R(p) > 230 && Png::G(p) > 230 && Png::B(p) > 230; };
    EXPECT_GT(png.Count(540, 40, 740, 130, white), 500);  // the score's digits
}

TEST(GameScreenshot, HeadlessRunWritesTheFrameAsPngWithoutADisplay) {
    TestSupport::TempFolder dir;
    auto png = dir / "frame.png";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(GLOWDASH_GAME_PATH) +
                      " --headless --frames 45 --seed 1 --data-dir " + ShellQuote((dir / "data").string()) +
                      " --screenshot " + ShellQuote(png.string()) + " 2>/dev/null";
    ASSERT_EQ(Shell(cmd), 0);
    ExpectLaneFrame(Png(png));
    // An unwritable target fails the run.
    EXPECT_EQ(Shell(ShellQuote(GLOWDASH_GAME_PATH) + " --headless --frames 1 --data-dir " +
                    ShellQuote((dir / "data").string()) + " --screenshot " +
                    ShellQuote((dir / "missing" / "x.png").string()) + " 2>/dev/null"),
              1);
}

// A song's headless frame shows the play scene as the window would: the lane's tiles (in the song's
// hue, so found by their bright saturated colour) and, with the bot playing, its score.
TEST(GameScreenshot, HeadlessSongFramesShowTheTilesAndTheBotsScore) {
    struct Case {
        const char* name;
        std::string arguments;
        bool score;
    };
    for (const Case& c :
         {Case{"player", "--frames 900", false}, Case{"bot", "--autoplay --frames 1500", true}}) {
        SCOPED_TRACE(c.name);
        TestSupport::TempFolder dir;
        auto png = dir / "song.png";
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(GLOWDASH_GAME_PATH) +
                                " --headless --song first_light " + c.arguments + " --seed 1 --data-dir " +
                                ShellQuote((dir / "data").string()) + " --screenshot " +
                                ShellQuote(png.string()) + " >/dev/null 2>&1";
        ASSERT_EQ(Shell(cmd), 0);
        const Png frame(png);
        ASSERT_NE(frame.s, nullptr);
        auto tile = [](uint32_t p) {
            const int hi = std::max({Png::R(p), Png::G(p), Png::B(p)});
            const int lo = std::min({Png::R(p), Png::G(p), Png::B(p)});
            return hi > 150 && hi - lo > 100;
        };
        EXPECT_GT(frame.Count(380, 250, 900, 600, tile), 5000) << "tiles down the middle of the lane";
        auto white = [](uint32_t p) { return Png::R(p) > 230 && Png::G(p) > 230 && Png::B(p) > 230; };
        if (c.score) {
            EXPECT_GT(frame.Count(540, 40, 740, 130, white), 500) << "the score's digits";
        }
    }
}

TEST(GameScreenshot, WindowShowsTheSameSceneUnderAVirtualDisplay) {
    if (Shell("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    TestSupport::TempFolder dir;
    auto png = dir / "window.png";
    // SDL's X11 driver opens D-Bus, whose library keeps memory until the process ends: leak
    // checking stays on for our own code in the other tests, off for this process. The window
    // draws with SDL's software renderer: the display's GL stack is not what is tested here.
    std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 SDL_RENDER_DRIVER=software xvfb-run -a -s '-screen 0 1280x720x24' " +
        ShellQuote(GLOWDASH_GAME_PATH) + " --frames 20 --frame-ms 16 --seed 1 --data-dir " +
        ShellQuote((dir / "data").string()) + " --screenshot " + ShellQuote(png.string()) +
        " >/dev/null 2>&1";
    ASSERT_EQ(Shell(cmd), 0);
    ExpectLaneFrame(Png(png));
}

TEST(GameScreenshot, CommandLineNeedsFramesForAScreenshot) {
    auto o = Glowdash::App::ParseLaunchOptions({"--headless", "--frames", "5", "--screenshot", "a.png"});
    EXPECT_EQ(o.screenshot, "a.png");
    EXPECT_THROW(Glowdash::App::ParseLaunchOptions({"--headless", "--screenshot", "a.png"}),
                 std::invalid_argument);
    EXPECT_THROW(Glowdash::App::ParseLaunchOptions({"--frames", "5", "--screenshot", ""}),
                 std::invalid_argument);
}

}  // namespace
