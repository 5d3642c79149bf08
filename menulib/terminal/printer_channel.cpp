/*
 * Sends bytes to a DOS handle and reports how many were taken. open asks DOS what the handle is
 * and keeps the answer in the shared state, and write then picks the device or the file path by
 * it, so open has to come before write for a device to be recognised.
 */
#include "menulib/terminal/printer_channel.hpp"

namespace menulib {

void PrinterChannel::open(std::uint16_t handle) {
    guest::Registers registers;
    registers.set_ah(dos_function::device_control);
    registers.set_al(dos_value::get_device_information);
    registers.bx = handle;
    dos_.call(registers);
    state_.handle = handle;
    // A handle DOS refuses to describe is treated as a file.
    state_.device = !registers.carry() && (registers.dx & dos_value::device_bit) != 0;
}

guest::Registers PrinterChannel::write_call(guest::FarPtr bytes, std::uint16_t count) {
    guest::Registers registers;
    registers.set_ah(dos_function::write_file);
    registers.bx = state_.handle;
    registers.cx = count;
    registers.ds = bytes.segment;
    registers.dx = bytes.offset;
    dos_.call(registers);
    return registers;
}

std::uint16_t PrinterChannel::write(guest::FarPtr bytes, std::uint16_t count) {
    state_.error = 0;
    if (count == 0) {
        return 0;
    }
    return state_.device ? write_to_device(bytes, count) : write_to_file(bytes, count);
}

std::uint16_t PrinterChannel::write_to_device(guest::FarPtr bytes, std::uint16_t count) {
    for (std::uint16_t written = 0; written < count; ++written) {
        const guest::Registers answer = write_call(bytes.plus(written), 1);
        if (answer.carry()) {
            state_.error = answer.ax;
            // If the third of five bytes fails, the result is 2 and the error code is kept.
            return written;
        }
    }
    return count;
}

std::uint16_t PrinterChannel::write_to_file(guest::FarPtr bytes, std::uint16_t count) {
    const guest::Registers answer = write_call(bytes, count);
    if (answer.carry()) {
        state_.error = answer.ax;
        return 0;
    }
    // May be less than count with no error set, as when a disk fills up.
    return answer.ax;
}

} // namespace menulib
