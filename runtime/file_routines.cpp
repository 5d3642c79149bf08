#include "runtime/file_routines.hpp"

namespace runtime {

namespace {
// Interrupt 21h (Ralf Brown's interrupt list).
constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t close_handle = 0x3E;
constexpr std::uint8_t read_handle = 0x3F;
constexpr std::uint8_t move_file_pointer = 0x42;
} // namespace

std::uint16_t FileRoutines::read(std::uint16_t handle, guest::FarPtr buffer, std::uint16_t count) {
    guest::Registers registers;
    registers.set_ah(read_handle);
    registers.bx = handle;
    registers.cx = count;
    registers.ds = buffer.segment;
    registers.dx = buffer.offset;
    cpu_.interrupt(dos_interrupt, registers);
    last_error_ = registers.carry() ? registers.ax : 0;
    return registers.carry() ? 0 : registers.ax;
}

std::uint32_t FileRoutines::seek(std::uint16_t handle, std::int32_t offset, SeekOrigin origin) {
    const auto distance = std::uint32_t(offset);
    guest::Registers registers;
    registers.set_ah(move_file_pointer);
    registers.set_al(std::uint8_t(origin));
    registers.bx = handle;
    registers.cx = std::uint16_t(distance >> 16);
    registers.dx = std::uint16_t(distance);
    cpu_.interrupt(dos_interrupt, registers);
    last_error_ = registers.carry() ? registers.ax : 0;
    return registers.carry() ? 0 : (std::uint32_t(registers.dx) << 16) | registers.ax;
}

bool FileRoutines::close(std::uint16_t handle) {
    guest::Registers registers;
    registers.set_ah(close_handle);
    registers.bx = handle;
    cpu_.interrupt(dos_interrupt, registers);
    last_error_ = registers.carry() ? registers.ax : 0;
    return !registers.carry();
}

} // namespace runtime
