/*
 * Wraps BIOS video and DOS interrupts as typed calls: each method loads a fresh register set,
 * raises the interrupt through its class's call, and picks any answer out of the registers that
 * come back. No state is kept between calls here, so the methods need no set order among
 * themselves.
 */
#include "menulib/terminal/machine_services.hpp"

namespace menulib {

// The registers are taken by value, so the caller's set stays as it was and the answer is found
// only in the returned copy.
guest::Registers VideoBiosCalls::call(guest::Registers registers) {
    cpu_.interrupt(interrupt_number::video, registers);
    return registers;
}

void VideoBiosCalls::set_mode(std::uint8_t mode) {
    guest::Registers registers;
    registers.set_ah(video_function::set_mode);
    registers.set_al(mode);
    call(registers);
}

void VideoBiosCalls::set_cursor_shape(std::uint16_t shape) {
    guest::Registers registers;
    registers.set_ah(video_function::set_cursor_shape);
    registers.cx = shape;
    call(registers);
}

void VideoBiosCalls::set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    guest::Registers registers;
    registers.set_ah(video_function::set_cursor_position);
    registers.set_bh(page);
    registers.set_dh(row);
    registers.set_dl(column);
    call(registers);
}

CursorInfo VideoBiosCalls::read_cursor(std::uint8_t page) {
    guest::Registers registers;
    registers.set_ah(video_function::read_cursor);
    registers.set_bh(page);
    const guest::Registers answer = call(registers);
    // DH and DL hold row and column; CX holds the cursor's start line in its high byte and its end
    // line in the low one.
    return {answer.dh(), answer.dl(), answer.cx};
}

void VideoBiosCalls::ring_bell() {
    constexpr std::uint8_t bell = 0x07;
    guest::Registers registers;
    registers.set_ah(video_function::teletype);
    registers.set_al(bell);
    call(registers);
}

ModeInfo VideoBiosCalls::get_mode() {
    guest::Registers registers;
    registers.set_ah(video_function::get_mode);
    const guest::Registers answer = call(registers);
    // The BIOS answers with the mode in AL, the number of columns in AH and the active page in BH.
    return {answer.al(), answer.ah(), answer.bh()};
}

guest::Registers DosCalls::call(guest::Registers registers) {
    cpu_.interrupt(interrupt_number::dos, registers);
    return registers;
}

guest::FarPtr DosCalls::get_vector(std::uint8_t number) {
    guest::Registers registers;
    registers.set_ah(dos_function::get_vector);
    registers.set_al(number);
    const guest::Registers answer = call(registers);
    // DOS returns the handler's address in ES:BX, whereas set_vector has to pass it in DS:DX.
    return {answer.es, answer.bx};
}

void DosCalls::set_vector(std::uint8_t number, guest::FarPtr address) {
    guest::Registers registers;
    registers.set_ah(dos_function::set_vector);
    registers.set_al(number);
    registers.ds = address.segment;
    registers.dx = address.offset;
    call(registers);
}

} // namespace menulib
