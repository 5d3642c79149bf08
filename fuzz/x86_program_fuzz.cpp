// Random bytes as a .COM program, run on the processor core for a few emulated ticks (a bounded
// number of instructions) from a parent of ours. Whatever the bytes do, nothing outside drive
// C:'s folder changes, the emulator does not crash, and the machine still answers the parent's
// DOS call afterwards.
#include "fuzz_support.hpp"
#include "guest/dos_calls.hpp"
#include "guest/dos_client.hpp"

#include <cstdlib>

namespace {

constexpr std::string_view outside_text = "outside every drive";
// One tick: some hundred thousand instructions at the slowest class.
constexpr std::uint64_t program_ticks = 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchFolder scratch;
    scratch.write("outside/KEEP.TXT", outside_text);
    scratch.write("c/FUZZ.COM", fuzz::text_of(data, size));
    frontend::RunOptions options = fuzz::headless_options();
    options.machine.max_ticks = program_ticks;
    options.machine.fast_disks = true;
    options.machine.drives.push_back(fuzz::drive_on('C', scratch.path() / "c"));
    options.machine.current_drive = 'C';
    bool answered = true;
    fuzz::run(options, {}, std::make_unique<fuzz::ProgramOf>([&](guest::ProgramContext& context) {
                  guest::DosClient(context).execute("C:\\FUZZ.COM", "");
                  guest::Registers version;
                  version.set_ah(guest::dos_function::get_version);
                  context.cpu().interrupt(0x21, version);
                  answered = version.al() != 0;
                  return std::uint8_t(0);
              }),
              "C:\\PARENT.EXE");
    if (!answered || scratch.read("outside/KEEP.TXT") != outside_text) {
        __builtin_trap();
    }
    return 0;
}
