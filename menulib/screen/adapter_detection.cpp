/*
 * Works out the display adapter by a chain of questions that stops at the first answer: the
 * display combination service, the current video mode, the EGA information call and last a probe
 * of the CGA's cursor register. Each later step relies on the earlier ones having failed, so their
 * order is part of the result. Nothing is cached; each call asks the machine again.
 */
#include "menulib/screen/adapter_detection.hpp"

#include "menulib/screen/video_state.hpp"
#include "menulib/terminal/machine_services.hpp"

#include <optional>

namespace menulib {

namespace {
constexpr std::uint8_t monochrome_text_mode = 7;
constexpr std::uint8_t cursor_location_low = 0x0F; // CRT controller register
constexpr std::uint8_t probe_value = 0x66;
constexpr std::uint32_t probe_settle_turns = 256;

// Display codes of function 1A00h (IBM PS/2 BIOS interface technical reference).
std::optional<DetectedAdapter> adapter_of_display_code(std::uint8_t code) {
    // A code outside this list gives no value, which ask_display_combination turns into
    // not_recognised.
    switch (code) {
    case 0x01: return DetectedAdapter{adapter_code::mda, colour_flag::monochrome};
    case 0x02: return DetectedAdapter{adapter_code::cga, colour_flag::colour};
    case 0x04: return DetectedAdapter{adapter_code::ega, colour_flag::colour};
    case 0x05: return DetectedAdapter{adapter_code::ega, colour_flag::monochrome};
    case 0x06: return DetectedAdapter{adapter_code::pga, colour_flag::colour};
    case 0x07: return DetectedAdapter{adapter_code::vga, colour_flag::monochrome};
    case 0x08: return DetectedAdapter{adapter_code::vga, colour_flag::colour};
    case 0x0A:
    case 0x0C: return DetectedAdapter{adapter_code::mcga, colour_flag::colour};
    case 0x0B: return DetectedAdapter{adapter_code::mcga, colour_flag::monochrome};
    default: return std::nullopt;
    }
}

constexpr DetectedAdapter not_recognised{adapter_code::unknown, colour_flag::unknown};

guest::Registers read_display_combination(guest::Processor& cpu) {
    guest::Registers registers;
    registers.set_ah(video_function::display_combination);
    registers.set_al(display_combination::read);
    cpu.interrupt(interrupt_number::video, registers);
    return registers;
}

std::optional<DetectedAdapter> ask_display_combination(guest::Processor& cpu) {
    const guest::Registers registers = read_display_combination(cpu);
    // An empty result means the service is absent and detection goes on. A supported service with
    // an unlisted code, such as BL = 0, gives not_recognised instead, and that ends the detection.
    if (registers.al() != display_combination::supported) {
        return std::nullopt;
    }
    return adapter_of_display_code(registers.bl()).value_or(not_recognised);
}

bool in_monochrome_mode(guest::Processor& cpu) {
    return guest::VideoBios(cpu).get_mode().mode == monochrome_text_mode;
}

// Only an EGA or later BIOS answers function 12h and changes BL.
bool answers_ega_information(guest::Processor& cpu) {
    guest::Registers registers;
    registers.set_ah(video_function::alternate_select);
    // BL carries the subfunction number in. A BIOS without the function leaves it there, so a
    // changed BL is the sign of an answer.
    registers.set_bl(alternate_select::ega_information);
    cpu.interrupt(interrupt_number::video, registers);
    return registers.bl() != alternate_select::ega_information;
}

// A CGA's CRT controller keeps what is written to its cursor location register.
bool cga_controller_answers(guest::Processor& cpu) {
    cpu.out8(port::cga_crtc_index, cursor_location_low);
    // The register holds part of the live cursor position, so its value is kept and written back
    // before the comparison, whatever the probe finds.
    const std::uint8_t saved = cpu.in8(port::cga_crtc_data);
    cpu.out8(port::cga_crtc_data, probe_value);
    // Lets time pass between the write and the read back, so that the register has settled.
    cpu.run_ascii_adjust_loop(probe_settle_turns, 0);
    const std::uint8_t read_back = cpu.in8(port::cga_crtc_data);
    cpu.out8(port::cga_crtc_data, saved);
    return read_back == probe_value;
}
} // namespace

DetectedAdapter detect_adapter(guest::Processor& cpu) {
    if (const std::optional<DetectedAdapter> answer = ask_display_combination(cpu)) {
        return *answer;
    }
    // Asked before the EGA question, so that the EGA answer below is reached only outside mode 7
    // and can be given as colour.
    if (in_monochrome_mode(cpu)) {
        return {adapter_code::mda, colour_flag::monochrome};
    }
    if (answers_ega_information(cpu)) {
        return {adapter_code::ega, colour_flag::colour};
    }
    // The only step that writes to hardware ports, and so left until the BIOS has given no answer.
    if (cga_controller_answers(cpu)) {
        return {adapter_code::cga, colour_flag::colour};
    }
    return not_recognised;
}

std::uint8_t active_display_code(guest::Processor& cpu) {
    // AL is not checked here. The registers start at zero, so a BIOS that leaves BL alone gives 0.
    return read_display_combination(cpu).bl();
}

} // namespace menulib
