// The machine in a window (--window), on an X server of the test's own (Xvfb): the window shows
// the pixels --png writes, the host keyboard's keys reach the program as the PC keyboard's, a
// click reaches the mouse driver, the host menu opens over the picture, and without a display
// the run is refused.
#include "frontend/sound/shared_library.hpp"
#include "support/temp_folder.hpp"
#include "support/x_display.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>
// Last: Xlib's macros (Bool, Status, None) would change what the headers above mean.
#include <X11/Xlib.h>

namespace frontend {
namespace {

using wenk_test::RgbImage;

const std::string wenkmenu = std::string(WENK_BINARY_DIR) + "/WENKMENU";

std::optional<RgbImage> read_png(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    RgbImage read{int(image.width), int(image.height), {}};
    read.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return read;
}

// Each pixel `scale` times as wide and as high.
RgbImage scaled(const RgbImage& image, int scale) {
    RgbImage big{image.width * scale, image.height * scale, {}};
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            const std::size_t at =
                (std::size_t(y / scale) * std::size_t(image.width) + std::size_t(x / scale)) * 3;
            big.rgb.insert(big.rgb.end(), image.rgb.begin() + std::ptrdiff_t(at),
                           image.rgb.begin() + std::ptrdiff_t(at + 3));
        }
    }
    return big;
}

std::string text_of(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Asks the window to close, as a window manager does when its close button is pressed (the
// ICCCM's WM_DELETE_WINDOW): Xvfb has no window manager to do it. Xlib is loaded for it, as the
// programs load SDL.
bool ask_to_close(const std::string& display_name, const std::string& window) {
    const auto x11 = SharedLibrary::open("libX11.so.6");
    decltype(&XOpenDisplay) open_display = nullptr;
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XCloseDisplay) close_display = nullptr;
    if (!x11 || !x11->resolve("XOpenDisplay", open_display) ||
        !x11->resolve("XInternAtom", intern_atom) || !x11->resolve("XSendEvent", send_event) ||
        !x11->resolve("XCloseDisplay", close_display)) {
        return false;
    }
    Display* display = open_display(display_name.c_str());
    if (display == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = send_event(display, event.xclient.window, False, NoEventMask, &event) != 0;
    close_display(display); // sends what is queued
    return sent;
}

class WindowRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!wenk_test::XDisplay::available()) {
            GTEST_SKIP() << "no Xvfb, xdotool or xwd (Debian's xvfb, xdotool and x11-apps)";
        }
        display.emplace();
        ASSERT_TRUE(display->started()) << "Xvfb did not start";
    }

    std::filesystem::path path(const std::string& name) const { return scratch / name; }

    // WENKMENU in a window on the script, with the options given.
    std::unique_ptr<wenk_test::DesktopProgram> start(const std::string& script,
                                                     std::vector<std::string> options) {
        std::ofstream(path("run.prg")) << script;
        std::vector<std::string> arguments{wenkmenu, "--window", "--no-sound"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(path("run.prg").string());
        auto program =
            std::make_unique<wenk_test::DesktopProgram>(display->name(), arguments, path("stderr"));
        window = display->window_named("WENKMENU - Ctrl-]");
        return program;
    }
    void type(const std::string& keys) const {
        display->xdotool("windowfocus --sync " + window + " key --delay 50 " + keys);
    }

    const wenk_test::TempFolder scratch;
    std::optional<wenk_test::XDisplay> display;
    std::string window;
};

// No cursor (a font load shows it again) and nothing blinking: the picture is the same at every
// moment, so the window's at one moment is --png's at the end.
TEST_F(WindowRun, ShowsThePixelsOfThePicture) {
    struct Case {
        const char* what;
        const char* script;
        int scale;
    };
    const Case cases[] = {
        {"a text screen in colour", "CSROFF()\nSETCOLOR(\"GR+/B\")\n? \"Text in yellow on blue\"\n",
         1},
        {"a loaded font, at twice the size", "FLBROADWAY()\nCSROFF()\n? \"Broadway letters\"\n", 2},
    };
    for (const Case& c : cases) {
        auto program = start(std::string(c.script) + "k := INKEY(0)\n",
                             {"--scale", std::to_string(c.scale), "--png", path("last.png")});
        ASSERT_FALSE(window.empty()) << c.what << ": no window";
        const std::optional<RgbImage> shown = display->settled_capture(window, path("shot.xwd"));
        type("x");
        ASSERT_EQ(program->wait(), 0) << c.what << ": " << text_of(path("stderr"));
        ASSERT_TRUE(shown) << c.what << ": no picture in the window";
        const std::optional<RgbImage> written = read_png(path("last.png"));
        ASSERT_TRUE(written) << c.what;
        EXPECT_EQ(shown->width, written->width * c.scale) << c.what;
        EXPECT_EQ(shown->height, written->height * c.scale) << c.what;
        const RgbImage expected = scaled(*written, c.scale);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < std::min(shown->rgb.size(), expected.rgb.size()); ++i) {
            differing += shown->rgb[i] != expected.rgb[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u) << c.what << ": pixels differ";
    }
}

TEST_F(WindowRun, KeysReachTheProgramAsTheKeyboardSendsThem) {
    auto program = start("a := INKEY(0)\nb := INKEY(0)\nc := INKEY(0)\nd := INKEY(0)\n",
                         {"--trace", path("trace.jsonl")});
    ASSERT_FALSE(window.empty());
    // KP_Up is the keypad's 8 without Num Lock (KP_8 would have xdotool press Num Lock).
    type("shift+Left ctrl+a alt+x KP_Up");
    ASSERT_EQ(program->wait(), 0) << text_of(path("stderr"));
    std::vector<std::string> codes;
    std::ifstream trace(path("trace.jsonl"));
    for (std::string line; std::getline(trace, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event["type"] == "key") {
            codes.push_back(event["code"]);
        }
    }
    // The library's look for a key at start-up finds none (FFFF).
    EXPECT_EQ(codes, (std::vector<std::string>{"FFFF", "4BE0", "1E01", "2D00", "4800"}));
}

TEST_F(WindowRun, AClickReachesTheMouseDriver) {
    auto program = start("k := INKEY(0)\n? M_ROW(), M_COL(), _ISBUTTON(0)\n",
                         {"--scale", "1", "--screen", path("screen.json")});
    ASSERT_FALSE(window.empty());
    // Row 5, column 10 of the 9 x 16 cells.
    display->xdotool("mousemove --window " + window + " 94 88 mousedown 1");
    type("x");
    const int status = program->wait();
    display->xdotool("mouseup 1");
    ASSERT_EQ(status, 0) << text_of(path("stderr"));
    const auto screen = nlohmann::json::parse(text_of(path("screen.json")));
    const std::string answer = screen["rows"][1];
    EXPECT_NE(answer.find("5         10 .T."), std::string::npos) << answer;
}

TEST_F(WindowRun, TheHostKeyOpensTheMenuOverThePictureAndQuitEndsTheRun) {
    auto program = start("CSROFF()\nk := INKEY(0)\n", {"--scale", "1"});
    ASSERT_FALSE(window.empty());
    type("ctrl+bracketright");
    const std::optional<RgbImage> menu = display->settled_capture(window, path("menu.xwd"));
    type("q");
    EXPECT_EQ(program->wait(), 75);
    EXPECT_NE(text_of(path("stderr")).find("quit"), std::string::npos) << text_of(path("stderr"));
    ASSERT_TRUE(menu);
    // The middle of the screen is the menu's blue, where the program's screen is black.
    const std::size_t middle =
        (std::size_t(menu->height / 2) * std::size_t(menu->width) + std::size_t(menu->width / 2)) *
        3;
    EXPECT_GT(menu->rgb[middle + 2], 0x80) << "no menu drawn";
}

TEST_F(WindowRun, ClosingTheWindowQuitsTheRun) {
    auto program = start("k := INKEY(0)\n", {"--trace", path("trace.jsonl")});
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(ask_to_close(display->name(), window));
    EXPECT_EQ(program->wait(), 75);
    EXPECT_NE(text_of(path("trace.jsonl")).find(R"("reason":"quit")"), std::string::npos);
}

TEST(WindowWithoutDisplay, IsRefusedWithStatus64) {
    const wenk_test::TempFolder scratch;
    std::ofstream(scratch / "run.prg") << "? 1\n";
    wenk_test::DesktopProgram program(
        "", {wenkmenu, "--window", "--no-sound", (scratch / "run.prg").string()},
        scratch / "stderr");
    EXPECT_EQ(program.wait(), 64);
    EXPECT_NE(text_of(scratch / "stderr").find("no display"), std::string::npos)
        << text_of(scratch / "stderr");
}

} // namespace
} // namespace frontend
