// The installer's report from what the machine tells of the programs it runs: the folder its
// commands made current before each archive, and how each archive and the installer ended.
#include "frontend/install_report.hpp"

#include <gtest/gtest.h>

namespace frontend {
namespace {

using pc::TerminationType;

constexpr std::string_view installer = "A:\\SETUP.EXE";
constexpr std::string_view shell = "C:\\COMMAND.COM";

class InstallReportTest : public testing::Test {
  protected:
    void start(std::string_view path, std::string_view tail = "") {
        machine.events().notify(&pc::MachineObserver::program_started, path, tail);
    }
    void end(std::uint8_t code, TerminationType how = TerminationType::normal) {
        machine.events().notify(&pc::MachineObserver::program_ending, how);
        machine.events().notify(&pc::MachineObserver::program_ended, code);
    }
    // A command the installer has the command interpreter run.
    void command(std::string_view line) {
        start(shell, " /C " + std::string(line));
        end(0);
    }
    // An archive the installer runs through the command interpreter.
    void archive(std::string_view name, std::uint8_t code,
                 TerminationType how = TerminationType::normal) {
        start(shell, " /C A:" + std::string(name));
        start("A:\\" + std::string(name) + ".EXE", "");
        end(code, how);
        end(0);
    }

    pc::Machine machine{pc::MachineConfig{}};
    InstallReport report{machine};
};

TEST_F(InstallReportTest, EachArchiveEndsInTheFolderTheCommandsMadeCurrent) {
    start(installer);
    command("C:");
    command("CD\\");
    command("C:");
    command("cd\\WENKINV");
    archive("WENKIE", 0);
    command("D:");
    command("CD\\WENK");
    archive("WENKME", 1);
    archive("WENKCK", 0, TerminationType::control_c);
    archive("WENKSM", 2);
    end(0);
    EXPECT_EQ(report.lines(),
              (std::vector<std::string>{
                  "installed WENKIE.EXE into C:\\WENKINV",
                  "WENKME.EXE into D:\\WENK: cut short: files that could not be written",
                  "WENKCK.EXE into D:\\WENK: cut short by Ctrl-C",
                  "WENKSM.EXE into D:\\WENK: not a module archive"}));
}

TEST_F(InstallReportTest, AnInstallerThatEndsOfItselfIsNotReported) {
    start(installer);
    command("C:");
    end(0);
    EXPECT_TRUE(report.lines().empty());
}

} // namespace
} // namespace frontend
