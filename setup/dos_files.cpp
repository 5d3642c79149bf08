#include "setup/dos_files.hpp"

#include "setup/platform.hpp"

#include <algorithm>

namespace setup {

DosFiles::DosFiles(guest::Processor& cpu, const DataArea& data) : cpu_(cpu), data_(data) {}

guest::Registers DosFiles::call_with_path(std::uint8_t function, std::uint8_t al,
                                          std::string_view path) {
    copy_asciiz(cpu_, data_.file_name, path, DataArea::file_name_size - 1);
    guest::Registers registers;
    registers.set_ah(function);
    registers.set_al(al);
    registers.cx = dos_value::normal_attributes;
    registers.ds = data_.file_name.segment;
    registers.dx = data_.file_name.offset;
    cpu_.interrupt(interrupt_number::dos, registers);
    return registers;
}

std::optional<FileHandle> DosFiles::open_for_reading(std::string_view path) {
    const guest::Registers result =
        call_with_path(dos_function::open_file, dos_value::open_read_only, path);
    return result.carry() ? std::nullopt : std::optional<FileHandle>(result.ax);
}

std::optional<FileHandle> DosFiles::create(std::string_view path) {
    const guest::Registers result = call_with_path(dos_function::create_file, 0, path);
    return result.carry() ? std::nullopt : std::optional<FileHandle>(result.ax);
}

std::optional<std::vector<std::uint8_t>> DosFiles::read(FileHandle handle) {
    guest::Registers registers;
    registers.set_ah(dos_function::read_file);
    registers.bx = handle;
    registers.cx = std::uint16_t(transfer_size);
    registers.ds = data_.transfer.segment;
    registers.dx = data_.transfer.offset;
    cpu_.interrupt(interrupt_number::dos, registers);
    if (registers.carry()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(std::min<std::size_t>(registers.ax, transfer_size));
    if (!bytes.empty()) { // nothing to move at the end of the file
        cpu_.read_block(data_.transfer, bytes);
    }
    return bytes;
}

bool DosFiles::write(FileHandle handle, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::span<const std::uint8_t> chunk =
            bytes.first(std::min(bytes.size(), transfer_size));
        cpu_.write_block(data_.transfer, chunk);
        guest::Registers registers;
        registers.set_ah(dos_function::write_file);
        registers.bx = handle;
        registers.cx = std::uint16_t(chunk.size());
        registers.ds = data_.transfer.segment;
        registers.dx = data_.transfer.offset;
        cpu_.interrupt(interrupt_number::dos, registers);
        if (registers.carry() || registers.ax != chunk.size()) {
            return false;
        }
        bytes = bytes.subspan(chunk.size());
    }
    return true;
}

bool DosFiles::close(FileHandle handle) {
    guest::Registers registers;
    registers.set_ah(dos_function::close_file);
    registers.bx = handle;
    cpu_.interrupt(interrupt_number::dos, registers);
    return !registers.carry();
}

bool DosFiles::remove(std::string_view path) {
    return !call_with_path(dos_function::delete_file, 0, path).carry();
}

bool DosFiles::rename(std::string_view from, std::string_view to) {
    copy_asciiz(cpu_, data_.second_file_name, to, DataArea::file_name_size - 1);
    copy_asciiz(cpu_, data_.file_name, from, DataArea::file_name_size - 1);
    guest::Registers registers;
    registers.set_ah(dos_function::rename_file);
    registers.ds = data_.file_name.segment;
    registers.dx = data_.file_name.offset;
    registers.es = data_.second_file_name.segment;
    registers.di = data_.second_file_name.offset;
    cpu_.interrupt(interrupt_number::dos, registers);
    return !registers.carry();
}

} // namespace setup
