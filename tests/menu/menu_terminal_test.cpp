// The built-in menu program in a real terminal (tmux): the main menu drawn, a module started and
// left, the menu left with Esc and Y.
#include "menu/menu_suite.hpp"
#include "support/tmux_session.hpp"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(MenuProgramInTheTerminal, DrawsTheMainMenuStartsAModuleAndLeaves) {
    if (!wenk_test::TmuxSession::available()) {
        GTEST_SKIP() << "no tmux";
    }
    const menu_test::MenuSuite suite;
    const std::filesystem::path trace = suite.drive_a() / "trace.jsonl";
    const std::string command = std::string(WENK_BINARY_DIR) +
                                "/WENKMENU --fast-disks --drive C=" + suite.drive_c().string() +
                                ",cwd=\\\\WENK --trace " + trace.string() + "; sleep 20";
    const wenk_test::TmuxSession session("wenkmenu-suite", command);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(session.wait_for_text("Accounts Receivable")) << session.screen();
    EXPECT_NE(session.screen().find("Point of Sale"), std::string::npos);
    session.send_keys("Down");
    session.send_keys("Enter");
    // The sample module names itself and waits for a key.
    ASSERT_TRUE(session.wait_for_text("WENKAR")) << session.screen();
    session.send_keys("x");
    // Back from the module: the menu again, then Esc and Y.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(session.wait_for_text("System information")) << session.screen();
    session.send_keys("Escape");
    ASSERT_TRUE(session.wait_for_text("Leave the menu? (Y/N)")) << session.screen();
    session.send_keys("y");
    // Three ends with code 0: the module's, the command interpreter's, then the menu's.
    const auto ends = [&] {
        const std::string events = file_text(trace);
        std::size_t count = 0;
        for (std::size_t at = events.find(R"("type":"exit","code":0})"); at != std::string::npos;
             at = events.find(R"("type":"exit","code":0})", at + 1)) {
            ++count;
        }
        return count;
    };
    const auto started = std::chrono::steady_clock::now();
    while (ends() < 3 && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(ends(), 3u) << file_text(trace);
    EXPECT_NE(file_text(trace).find(R"("program":"C:\\WENKAR\\WENKAR.EXE")"), std::string::npos)
        << file_text(trace);
}

} // namespace
