// test386.asm, a processor tester from outside the project, as the reset code of a bare machine:
// its ROM at F0000h, the start at FFFF:0000, a POST code on port 190h before each group of
// tests, a halt with the code of the group that failed, FFh when all passed.
#include "pc/core/cpu.hpp"
#include "pc/x86/core.hpp"
#include "support/child_process.hpp"
#include "support/shared_files.hpp"
#include "support/temp_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds the tester's ROM with nasm in a temporary folder, loads it into a bare machine and runs
// it until the core returns. The port device keeps the codes the ROM writes, and the verdict rests
// on those codes rather than on how the run ended.
constexpr std::uint16_t post_port = 0x190;
constexpr std::uint8_t last_real_mode_group = 0x06;
constexpr std::uint8_t all_passed = 0xFF;

class PostCodes : public pc::IoDevice {
  public:
    // Reads have no effect on the record; only writes add to it, in the order they happen.
    std::uint8_t read_port(std::uint16_t) override { return 0xFF; }
    void write_port(std::uint16_t, std::uint8_t value) override { codes.push_back(value); }
    std::vector<std::uint8_t> codes;
};

// nasm works on a copy in the given folder, where its binary and error log also land. A failed
// assembly gives an empty vector, which the caller's size check turns into a test failure.
std::vector<std::uint8_t> assembled_test386(const fs::path& folder) {
    const fs::path source = wenk_test::shared_file("cpu-tests/test386");
    fs::copy(source, folder / "test386", fs::copy_options::recursive);
    const fs::path binary = folder / "test386.bin";
    const fs::path sources = folder / "test386" / "src";
    const int status =
        wenk_test::run_child({"/usr/bin/nasm", "-i" + sources.string() + "/", "-f", "bin",
                              (sources / "test386.asm").string(), "-w-all", "-o", binary.string()},
                             {.output = std::nullopt, .errors = folder / "nasm.log"});
    if (status != 0) {
        return {};
    }
    std::ifstream in(binary, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string listed(const std::vector<std::uint8_t>& codes) {
    std::ostringstream text;
    for (const std::uint8_t code : codes) {
        // The cast matters: a std::uint8_t would be printed as a character. Code 06h appears as
        // "6".
        text << std::hex << int(code) << ' ';
    }
    return text.str();
}

TEST(Test386, TheRealModeGroupsPassOnTheCore) {
    if (!wenk_test::have_shared_files({"cpu-tests/test386/src/test386.asm"})) {
        return;
    }
    wenk_test::TempFolder folder;
    const std::vector<std::uint8_t> rom = assembled_test386(folder.path());
    // The start at FFFF:0000 is physical FFFF0h, offset FFF0h in a ROM at F0000h, so a shorter
    // image could leave nothing to run there.
    ASSERT_EQ(rom.size(), 0x10000u) << "nasm did not make the 64 KiB ROM";

    pc::Memory memory;
    pc::Clock clock(33'000'000);
    pc::Scheduler scheduler;
    pc::InterruptController pic;
    pc::PortBus ports;
    PostCodes post;
    ports.attach(post_port, post);
    pc::Cpu cpu(memory, clock, scheduler, pic, ports, pc::ProcessorClass::i80386);
    memory.write_block(pc::FarPtr{0xF000, 0}, rom);
    pc::x86::Core core(cpu);
    pc::x86::ProgramRegisters reset;
    reset.cs = 0xFFFF;
    reset.ip = 0x0000;
    reset.flags = pc::flag::always_one;
    const auto end = core.run_bare(reset, 200'000'000);

    ASSERT_FALSE(post.codes.empty());
    std::cout << "test386 POST codes: " << listed(post.codes) << "(ended by "
              << (end == pc::x86::Core::BareEnd::halted ? "a halt" : "the core") << " after "
              << core.instructions() << " instructions)\n";
    // Every real-mode group ran to the next.
    const auto beyond_real_mode = std::find_if(post.codes.begin(), post.codes.end(), [](auto c) {
        // A code comes before its group, so 06h as the last one means that group never finished.
        // Any code from 07h to FEh shows that it did, even if a later group then halts.
        return c > last_real_mode_group && c != all_passed;
    });
    EXPECT_NE(beyond_real_mode, post.codes.end()) << listed(post.codes);
}

} // namespace
