/*
 * Lays out the chain of device headers in DOS's data segment and tells where each header is. The
 * table of character devices fixes both the order of the chain and the address of each header,
 * through header_at; the block device takes the position after the last table entry.
 * write_device_headers links the headers by the same positions that the lookups use, so a change
 * to the table moves both together.
 */
#include "pc/dos/device_headers.hpp"

#include "pc/dos/dos_data.hpp"

#include <array>
#include <string_view>

namespace pc::dos {

namespace {

using drives::CharacterDevice;

// Attribute words (Ralf Brown's interrupt list, table 01647).
constexpr std::uint16_t standard_input = 0x0001;
constexpr std::uint16_t standard_output = 0x0002;
constexpr std::uint16_t null_device = 0x0004;
constexpr std::uint16_t clock_device = 0x0008;
constexpr std::uint16_t fast_output = 0x0010;
constexpr std::uint16_t output_until_busy = 0x2000;
constexpr std::uint16_t block_attributes = 0x0842; // removable media, generic IOCTL, 32-bit sectors
constexpr std::uint16_t end_of_chain = 0xFFFF;

// One character device: its name, at most eight characters, is padded when it is written.
struct HeaderSpec {
    CharacterDevice device;
    std::string_view name;
    std::uint16_t attributes;
};

// In chain order: NUL heads the chain, as in DOS.
constexpr std::array headers{
    HeaderSpec{CharacterDevice::null, "NUL", device_header::character_device | null_device},
    HeaderSpec{CharacterDevice::console, "CON",
               device_header::character_device | standard_input | standard_output | fast_output},
    HeaderSpec{CharacterDevice::auxiliary, "AUX", device_header::character_device},
    HeaderSpec{CharacterDevice::printer, "PRN",
               device_header::character_device | output_until_busy},
    HeaderSpec{CharacterDevice::clock, "CLOCK$", device_header::character_device | clock_device},
};

// NUL's header lies in the list of lists; the others, the block device's last, after it.
static_assert(dos_data::other_device_headers + headers.size() * device_header::size <=
              dos_data::empty_file_table);

// Position 0 is NUL, which has a place of its own; position 1 starts the other area. CLOCK$ at
// position 4 lies 3 * 12h = 36h bytes into it, and the block device at position 5 lies 48h bytes
// in.
FarPtr header_at(std::size_t position) {
    if (position == 0) {
        return dos_data::at(dos_data::null_device_header);
    }
    return dos_data::at(
        std::uint16_t(dos_data::other_device_headers + (position - 1) * device_header::size));
}

} // namespace

FarPtr device_header_of(CharacterDevice device) {
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers[i].device == device) {
            return header_at(i);
        }
    }
    // A device that the table does not hold gets NUL's header.
    return header_at(0);
}

FarPtr block_device_header() {
    return header_at(headers.size());
}

void write_device_headers(Memory& memory, std::uint8_t drive_count) {
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const FarPtr at = header_at(i);
        // For the last table entry, i + 1 is the block device's position, so this also links the
        // character devices to the drives.
        memory.write_far(at.plus(device_header::next), header_at(i + 1));
        memory.write16(at.plus(device_header::attributes), headers[i].attributes);
        for (std::size_t c = 0; c < device_header::name_length; ++c) {
            const char letter = c < headers[i].name.size() ? headers[i].name[c] : ' ';
            memory.write8(at.plus(std::uint16_t(device_header::name + c)), std::uint8_t(letter));
        }
    }
    const FarPtr block = block_device_header();
    // FFFF:FFFF in the link ends the chain; a program that walks it stops here.
    memory.write_far(block.plus(device_header::next), FarPtr{end_of_chain, end_of_chain});
    memory.write16(block.plus(device_header::attributes), block_attributes);
    // A block device has no name: the first byte of the field holds its number of units.
    memory.write8(block.plus(device_header::name), drive_count);
}

} // namespace pc::dos
