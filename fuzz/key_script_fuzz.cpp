// The key script: parsed, and what parses played to a program that takes keys and watches the
// mouse until the script is used up.
#include "frontend/options.hpp"
#include "fuzz_support.hpp"
#include "guest/bios.hpp"
#include "guest/interrupts.hpp"
#include "guest/registers.hpp"

namespace {

using guest::interrupt_number::keyboard;
using guest::interrupt_number::mouse;
using guest::keyboard_function::read_key;
// INT 33h functions (the mouse driver's).
constexpr std::uint16_t mouse_reset = 0x0000;
constexpr std::uint16_t mouse_position = 0x0003;
constexpr std::uint64_t key_run_ticks = 9;

std::uint8_t take_keys_for_ever(guest::ProgramContext& context) {
    guest::Registers reset;
    reset.ax = mouse_reset;
    context.cpu().interrupt(mouse, reset);
    while (true) {
        guest::Registers key;
        key.set_ah(read_key);
        context.cpu().interrupt(keyboard, key);
        guest::Registers position;
        position.ax = mouse_position;
        context.cpu().interrupt(mouse, position);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    frontend::RunOptions options = fuzz::headless_options();
    // Half a second: the keys of a short script are taken long before.
    options.machine.max_ticks = key_run_ticks;
    options.driver.keys = std::string(fuzz::text_of(data, size));
    std::vector<frontend::ScriptItem> script;
    try {
        script = frontend::load_key_script(options);
    } catch (const frontend::BadOption&) {
        return 0;
    }
    fuzz::run(options, std::move(script), std::make_unique<fuzz::ProgramOf>(take_keys_for_ever),
              "A:\\KEYS.EXE");
    return 0;
}
