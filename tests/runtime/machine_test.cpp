// The run time as a program on the emulated machine, with its DOS: start-up takes its memory
// from DOS and leaves room for the programs the menu starts, file routines read a real file,
// and the exit code reaches DOS.
#include "fake_terminal.hpp"
#include "pc/machine/machine.hpp"
#include "runtime/runtime.hpp"
#include "support/temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace runtime_test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t open_handle = 0x3D;
constexpr std::uint8_t allocate_memory = 0x48;
constexpr std::uint16_t all_memory = 0xFFFF;
// What a module the menu starts needs at least.
constexpr std::uint16_t child_paragraphs = 0x4000;

class NoLibrary final : public runtime::Library {
  public:
    std::function<void(runtime::SymbolTable&)> functions;
    void bind(runtime::SymbolTable& symbols) override { functions(symbols); }
    void start_up() override {}
    void shut_down() override {}
};

class RunTimeProgram final : public guest::Program {
  public:
    // DOS frees the program when it ends, so the terminal's output goes to `output`.
    RunTimeProgram(pc::Memory& memory, std::string script,
                   std::function<void(runtime::Runtime&)> inspect, std::string& output)
        : memory_(memory), script_(std::move(script)), inspect_(std::move(inspect)),
          output_(output) {}

    std::uint8_t run(guest::ProgramContext& context) override {
        std::vector<std::string> log;
        FakeTerminal terminal(memory_, log);
        runtime::Runtime runtime(context, terminal);
        library_.functions = [&](runtime::SymbolTable& symbols) {
            symbols.bind("INSPECT", [&](runtime::CallContext&) { inspect_(runtime); });
            symbols.bind("FIRSTBYTES", first_bytes);
        };
        try {
            runtime.run_program(library_, script_);
        } catch (...) {
            output_ = terminal.text();
            throw;
        }
    }

  private:
    // FIRSTBYTES(cFile, nBytes): opens the file and reads its first bytes with the run time's
    // own read routine into a block that becomes the result.
    static void first_bytes(runtime::CallContext& call) {
        runtime::Runtime& runtime = call.runtime();
        pc::Registers registers;
        registers.set_ah(open_handle);
        const pc::FarPtr name = call._parc(1);
        registers.ds = name.segment;
        registers.dx = name.offset;
        runtime.cpu().interrupt(dos_interrupt, registers);
        if (registers.carry()) {
            call._retc("open failed");
            return;
        }
        const auto count = std::uint16_t(call._parni(2));
        const pc::FarPtr block = runtime.allocator().allocate(count);
        const std::uint16_t read = runtime.files().read(registers.ax, block, count);
        call._retc_block(block, read);
    }

    pc::Memory& memory_;
    std::string script_;
    std::function<void(runtime::Runtime&)> inspect_;
    std::string& output_;
    NoLibrary library_;
};

// What the programs write to DOS's standard error.
class ErrorOutputKept final : public pc::MachineObserver {
  public:
    void error_output(std::string_view text) override { kept += text; }
    std::string kept;
};

class OnTheMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(folder / "NOTES.TXT") << "first line\r\nsecond line\r\n";
        config.dos_major = 3;
        config.dos_minor = 30;
        pc::DriveSpec drive;
        drive.letter = 'C';
        drive.host_folder = folder;
        config.drives = {drive};
    }

    int run(const std::string& script, std::function<void(runtime::Runtime&)> inspect = {}) {
        pc::Machine machine(config);
        machine.events().subscribe(errors);
        auto program = std::make_unique<RunTimeProgram>(
            machine.memory(), script, inspect ? inspect : [](runtime::Runtime&) {}, output);
        const int code = machine.run(std::move(program), "C:\\WENK\\WENKMENU.EXE", "");
        machine.events().unsubscribe(errors);
        return code;
    }

    const wenk_test::TempFolder scratch;
    const fs::path& folder = scratch.path();
    pc::MachineConfig config;
    std::string output;
    ErrorOutputKept errors;
};

TEST_F(OnTheMachine, StartsWithItsMemoryAndLeavesRoomForTheModulesItStarts) {
    runtime::DosVersion version;
    std::uint16_t largest_left = 0;
    const int code = run("INSPECT()", [&](runtime::Runtime& runtime) {
        version = runtime.dos_version();
        pc::Registers registers;
        registers.set_ah(allocate_memory);
        registers.bx = all_memory;
        runtime.cpu().interrupt(dos_interrupt, registers);
        largest_left = registers.bx;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(version.major, 3);
    EXPECT_EQ(version.minor, 30);
    EXPECT_GE(largest_left, child_paragraphs);
}

TEST_F(OnTheMachine, ReadsAFileThroughDosAndEndsWithTheExitCodeOfAnError) {
    EXPECT_EQ(run("? FIRSTBYTES('C:\\NOTES.TXT', 10)\n? 1 + .T."), 1);
    EXPECT_THAT(output, ::testing::HasSubstr("\r\nfirst line"));
    EXPECT_THAT(errors.kept, ::testing::HasSubstr("Error: argument error: +"));
}

} // namespace
} // namespace runtime_test

namespace runtime_test {
namespace {

// The run time's own interrupt 24h handler answers Fail: an empty floppy drive gives the call's
// failure, no "Abort, Retry, Fail?" appears, and the error is kept.
TEST_F(OnTheMachine, AnEmptyFloppyDriveFailsTheCallWithoutTheDosPrompt) {
    std::optional<runtime::CriticalErrorReport> kept;
    const int code = run("? FIRSTBYTES('A:\\X.TXT', 4)\nINSPECT()", [&](runtime::Runtime& runtime) {
        kept = runtime.critical_errors().take_last();
        EXPECT_FALSE(runtime.critical_errors().take_last()) << "taken once";
    });
    EXPECT_EQ(code, 0);
    EXPECT_THAT(output, ::testing::HasSubstr("open failed"));
    EXPECT_THAT(output + errors.kept, ::testing::Not(::testing::HasSubstr("Abort")));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->drive, 0);
    EXPECT_FALSE(kept->device);
}

} // namespace
} // namespace runtime_test
