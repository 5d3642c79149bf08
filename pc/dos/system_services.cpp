/*
 * Answers the DOS calls that hand out system data: country and code page information, the list of
 * lists, the current folder table, the in-DOS flag and copies of a program prefix. The constructor
 * lays the fixed tables out in the DOS data segment once, and later calls copy them or return
 * their addresses. The current folder table is different: it gets its place from
 * place_current_folders and is rebuilt from the drives whenever the list of lists is asked for.
 * One country (1) and one code page (437) exist, so requests to set them only check the number.
 */
#include "pc/dos/system_services.hpp"

#include "guest/interrupts.hpp"
#include "pc/dos/device_headers.hpp"
#include "pc/dos/dos_data.hpp"
#include "pc/dos/program_segment_prefix.hpp"

#include <algorithm>
#include <array>

namespace pc::dos {

namespace {

constexpr std::uint16_t united_states = 1;
constexpr std::uint16_t code_page_437 = 437;
constexpr std::uint16_t largest_sector_bytes = 512;
// As both halves of a far pointer, FFFF:FFFF tells a program that walks a DOS chain that nothing
// follows.
constexpr std::uint16_t end_of_chain = 0xFFFF;
constexpr std::uint8_t retf_opcode = 0xCB;
constexpr std::uint8_t first_extended_character = 0x80;
constexpr std::uint16_t character_count = 256;

// Function 38h's block (Ralf Brown's interrupt list, table 01399): United States.
namespace country {
constexpr std::uint16_t date_format = 0x00; // 0: month day year
constexpr std::uint16_t currency = 0x02;
constexpr std::uint16_t thousands = 0x07;
constexpr std::uint16_t decimal = 0x09;
constexpr std::uint16_t date_separator = 0x0B;
constexpr std::uint16_t time_separator = 0x0D;
constexpr std::uint16_t currency_format = 0x0F;
constexpr std::uint16_t currency_digits = 0x10;
constexpr std::uint16_t time_format = 0x11; // 0: 12 hours
constexpr std::uint16_t case_map = 0x12;
constexpr std::uint16_t list_separator = 0x16;
constexpr std::uint16_t length = 0x22;
constexpr std::uint8_t get_current = 0x00;
// AL can hold country codes only up to FEh; with FFh in AL the code is taken from BX.
constexpr std::uint8_t code_in_bx = 0xFF;
// The same register is the buffer's offset when information is asked for, so FFFFh cannot serve as
// a buffer offset.
constexpr std::uint16_t set_country = 0xFFFF; // in DX
} // namespace country

// Function 65h (table 01750).
namespace extended {
constexpr std::uint8_t general = 0x01;
constexpr std::uint8_t upper_case = 0x02;
constexpr std::uint8_t file_name_upper_case = 0x04;
constexpr std::uint8_t file_name_terminators = 0x05;
constexpr std::uint8_t collating = 0x06;
constexpr std::uint8_t double_byte = 0x07;
constexpr std::uint8_t upper_case_character = 0x20;
constexpr std::uint8_t upper_case_text = 0x21;
constexpr std::uint8_t upper_case_asciiz = 0x22;
constexpr std::uint8_t yes_or_no = 0x23;
// 1 + 2 + 2 + 2 bytes.
constexpr std::uint16_t header_length = 7; // info ID, size word, country, code page
// The info ID and a far pointer, 1 + 4 bytes.
constexpr std::uint16_t pointer_answer_length = 5;
constexpr std::uint16_t current = 0xFFFF;
} // namespace extended

namespace code_page_function {
constexpr std::uint8_t get = 0x01;
constexpr std::uint8_t set = 0x02;
} // namespace code_page_function

constexpr std::uint8_t set_extended_error = 0x0A;

// A current folder structure entry (table 01643): 51h bytes up to DOS 3.3, 58h from DOS 4.
namespace current_folder {
constexpr std::uint16_t path = 0x00; // "C:\WENK", 67 bytes
constexpr std::uint16_t path_length = 0x43;
// 43h is 67, the byte right after the path field, so a path that is too long would run into the
// flags.
constexpr std::uint16_t flags = 0x43;
constexpr std::uint16_t drive_parameters = 0x45;
constexpr std::uint16_t start_cluster = 0x49;
constexpr std::uint16_t redirector = 0x4B;
constexpr std::uint16_t root_length = 0x4F; // where the root's backslash is
constexpr std::uint16_t physical_drive = 0x4000;
constexpr std::uint16_t entry_bytes_dos_3 = 0x51;
constexpr std::uint16_t entry_bytes_dos_4 = 0x58;
constexpr std::uint8_t first_version_with_long_entries = 4;
} // namespace current_folder

// Upper case of the characters 80h-FFh: MS-DOS's table for the United States, which also takes
// the accents off the letters that have no capital of their own in code page 437.
constexpr std::array<std::uint8_t, 128> upper_case_80{
    0x80, 0x9A, 0x45, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Characters that end a file name (table 01757): the header's lowest and highest permitted
// character and the excluded range, then the terminators themselves.
constexpr std::string_view terminators = ".\"/\\[]:|<>+=;,";

// Upper-casing first lets 'y' and 'Y' both give 1, 'n' and 'N' both 0; anything else gives 2.
std::uint8_t yes_no_answer(std::uint8_t character) {
    constexpr std::uint16_t no = 0, yes = 1, neither = 2;
    switch (country_upper_case(character)) {
    case 'Y': return yes;
    case 'N': return no;
    default: return neither;
    }
}

} // namespace

// Three ranges: a-z by arithmetic, the rest below 80h unchanged, and 80h-FFh through the table,
// where character 82h reads entry 2. The case map routine, the collating table and function 65h
// all use this, so they agree with each other.
std::uint8_t country_upper_case(std::uint8_t character) {
    if (character >= 'a' && character <= 'z') {
        return std::uint8_t(character - 'a' + 'A');
    }
    return character < first_extended_character
               ? character
               : upper_case_80[character - first_extended_character];
}

// The tables are written at once, so the memory, arena, drives, board and processor behind the
// context must be usable before this object is made.
SystemServices::SystemServices(DosContext& context) : context_(context) {
    write_tables();
}

void SystemServices::write_tables() {
    Memory& memory = context_.memory;
    using namespace dos_data;
    // This word is addressed from the DOS segment and not from list::start, because DOS keeps it
    // in front of the address that function 52h returns.
    memory.write16(at(list::first_memory_block), context_.arena.first_header());
    const FarPtr list_at = at(list::start);
    memory.write_far(list_at.plus(list::first_drive_parameters),
                     FarPtr{end_of_chain, end_of_chain});
    // The first file table has no successor and, in the word at offset 4, zero entries. A program
    // that walks the system file tables through this pointer therefore stops at once instead of
    // following a stray address.
    memory.write_far(list_at.plus(list::first_file_table), at(empty_file_table));
    memory.write_far(list_at.plus(list::clock_device),
                     device_header_of(drives::CharacterDevice::clock));
    memory.write_far(list_at.plus(list::console_device),
                     device_header_of(drives::CharacterDevice::console));
    memory.write16(list_at.plus(list::largest_sector), largest_sector_bytes);
    memory.write_far(list_at.plus(list::disk_buffers), FarPtr{end_of_chain, end_of_chain});
    memory.write8(list_at.plus(list::block_devices), 1);
    memory.write8(list_at.plus(list::last_drive), context_.drives.letter_count());
    memory.write8(list_at.plus(list::joined_drives), 0);
    memory.write_far(at(empty_file_table), FarPtr{end_of_chain, end_of_chain});
    memory.write16(at(empty_file_table).plus(4), 0);

    const FarPtr block = at(country_block);
    // Clearing the block first leaves zeros in the fields not set below and behind the short
    // separator strings.
    memory.fill(block, 0, country::length);
    memory.write16(block.plus(country::date_format), 0);
    memory.write_asciiz(block.plus(country::currency), "$");
    memory.write_asciiz(block.plus(country::thousands), ",");
    memory.write_asciiz(block.plus(country::decimal), ".");
    memory.write_asciiz(block.plus(country::date_separator), "-");
    memory.write_asciiz(block.plus(country::time_separator), ":");
    memory.write8(block.plus(country::currency_format), 0);
    memory.write8(block.plus(country::currency_digits), 2);
    memory.write8(block.plus(country::time_format), 0);
    memory.write_asciiz(block.plus(country::list_separator), ",");
    // The case map routine is a far call: its stub returns with RETF.
    const FarPtr routine = at(routines);
    context_.cpu.install_handler(routine,
                                 [](Registers& r) { r.set_al(country_upper_case(r.al())); });
    // This has to follow install_handler, which sets up the stub whose last byte is replaced. CALL
    // FAR pushes 4 bytes and RETF takes 4 off; an interrupt return would take 6 and leave the
    // caller's stack wrong.
    memory.write8(routine.plus(handler_stub_size - 1), retf_opcode);
    memory.write_far(block.plus(country::case_map), routine);

    // A size word, then one byte for each character from 80h on: character c is at offset 2 + (c -
    // 80h). Characters below 80h have no entry, so the size is 128.
    memory.write16(at(upper_case_table), std::uint16_t(upper_case_80.size()));
    for (std::size_t i = 0; i < upper_case_80.size(); ++i) {
        memory.write8(at(std::uint16_t(upper_case_table + 2 + i)), upper_case_80[i]);
    }
    // Sorting as by the upper case.
    memory.write16(at(collating_table), character_count);
    // The counter is 16 bits wide because it must reach 256 to end the loop. Each character's
    // weight is its upper case, so 'a' and 'A' both weigh 41h and sort as equal.
    for (std::uint16_t c = 0; c < character_count; ++c) {
        memory.write8(at(std::uint16_t(collating_table + 2 + c)),
                      country_upper_case(std::uint8_t(c)));
    }
    const FarPtr table = at(file_name_terminators);
    const std::uint8_t header[] = {1,    0x00, 0xFF, 0,
                                   0x00, 0x20, 2,    std::uint8_t(terminators.size())};
    // The size leaves out its own word: 8 header bytes and 14 terminators make 22. The terminators
    // start at offset 2 + 8 = 10, and their number is the header's last byte.
    memory.write16(table, std::uint16_t(sizeof header + terminators.size()));
    for (std::size_t i = 0; i < sizeof header; ++i) {
        memory.write8(table.plus(std::uint16_t(2 + i)), header[i]);
    }
    for (std::size_t i = 0; i < terminators.size(); ++i) {
        memory.write8(table.plus(std::uint16_t(2 + sizeof header + i)),
                      std::uint8_t(terminators[i]));
    }
    // Length zero: the table lists no ranges of lead bytes, as code page 437 has only single-byte
    // characters.
    memory.write16(at(double_byte_table), 0);
}

void SystemServices::create_prefix(Registers& registers) {
    // A copy of the current prefix at DX:0000, with the vectors of interrupts 22h to 24h as they
    // are now and a handle table of its own (the handles are copied, not duplicated).
    Memory& memory = context_.memory;
    const FarPtr from{context_.state.current_psp, 0};
    const FarPtr to{registers.dx, 0};
    memory.move_block(from.linear(), to.linear(), std::size_t(psp::paragraphs) * 16);
    // Handles are read through the current prefix's pointer at 34h, as its table may lie outside
    // the 256 bytes just copied. The first 20 are carried over; closed ones, and those beyond a
    // smaller table's count, become unused.
    const HandleTable handles(memory, context_.state.current_psp);
    for (std::uint16_t handle = 0; handle < psp::default_handles; ++handle) {
        const auto entry = handles.entry(handle);
        memory.write8(to.plus(std::uint16_t(psp::handle_table + handle)),
                      entry.value_or(psp::unused_handle));
    }
    // The block copy also brought the old count and pointer. Left alone, they would make the new
    // prefix work on the current program's table, so that closing a handle in one closed it in the
    // other.
    memory.write16(to.plus(psp::handle_count), psp::default_handles);
    memory.write_far(to.plus(psp::handle_pointer), to.plus(psp::handle_table));
    memory.write_far(to.plus(psp::terminate_vector),
                     context_.board.vector(guest::interrupt_number::terminate_address));
    memory.write_far(to.plus(psp::break_vector),
                     context_.board.vector(guest::interrupt_number::ctrl_c));
    memory.write_far(to.plus(psp::critical_error_vector),
                     context_.board.vector(guest::interrupt_number::critical_error));
}

// Returns the flag's address and not its value, so a program can keep the pointer and read the
// flag later without calling DOS.
void SystemServices::in_dos_address(Registers& registers) {
    registers.es = dos_data::segment;
    registers.bx = dos_data::in_dos;
}

// DX = FFFFh sets the country, any other DX is the offset of a buffer in DS. Both take the code
// from AL, or from BX if AL is FFh. Setting country 1 succeeds and changes nothing; another code
// fails with file_not_found.
void SystemServices::country_information(Registers& registers) {
    if (registers.dx == country::set_country) {
        const std::uint16_t wanted =
            registers.al() == country::code_in_bx ? registers.bx : registers.al();
        if (wanted != united_states) {
            return context_.errors.fail(registers, DosError::file_not_found);
        }
        return ExtendedError::succeed(registers);
    }
    const std::uint16_t asked =
        registers.al() == country::code_in_bx ? registers.bx : registers.al();
    // AL = 0 asks for the current country and needs no code. With AL = FFh and BX = 0 the call
    // fails, since zero means "current" only in AL.
    if (registers.al() != country::get_current && asked != united_states) {
        return context_.errors.fail(registers, DosError::file_not_found);
    }
    // The caller's buffer must have room for 22h (34) bytes; no length is passed that could limit
    // the copy.
    context_.memory.move_block(dos_data::at(dos_data::country_block).linear(),
                               FarPtr{registers.ds, registers.dx}.linear(), country::length);
    registers.bx = united_states;
    registers.ax = united_states;
    ExtendedError::succeed(registers);
}

std::uint16_t SystemServices::current_folder_entry_bytes() const {
    using namespace current_folder;
    return context_.board.config.dos_major >= first_version_with_long_entries ? entry_bytes_dos_4
                                                                              : entry_bytes_dos_3;
}

// The room the table at place_current_folders needs: 26 letters take 26 * 88 = 2288 bytes from DOS
// 4 on and 26 * 81 = 2106 before.
std::size_t SystemServices::current_folders_bytes() const {
    return std::size_t(context_.drives.letter_count()) * current_folder_entry_bytes();
}

// The address is stored first because write_current_folders does nothing while it is null. The
// list of lists gets the same address, so programs and this class see one table.
void SystemServices::place_current_folders(FarPtr at) {
    current_folders_ = at;
    context_.memory.write_far(
        dos_data::at(dos_data::list::start).plus(dos_data::list::current_folders), at);
    write_current_folders();
}

void SystemServices::write_current_folders() {
    using namespace current_folder;
    if (current_folders_.is_null()) {
        return;
    }
    Memory& memory = context_.memory;
    const std::uint16_t size = current_folder_entry_bytes();
    for (std::uint8_t number = 0; number < context_.drives.letter_count(); ++number) {
        const FarPtr entry = current_folders_.plus(std::uint16_t(number * size));
        // Whatever a program wrote into the entry is lost here. The zeros also cover the last 7
        // bytes of the longer DOS 4 entry, which nothing below writes.
        memory.fill(entry, 0, size);
        const char letter = char('A' + number);
        const drives::Drive* drive = context_.drives.drive(letter);
        // A letter without a drive still gets a root path such as "D:\", but its flags stay 0,
        // which marks the entry as invalid.
        const std::string folder_text =
            std::string{letter, ':'} + (drive ? drive->current_folder() : std::string("\\"));
        // Cut to 66 characters, which with the closing zero fill the 67 bytes before the flags.
        memory.write_asciiz(entry.plus(current_folder::path),
                            folder_text.substr(0, path_length - 1));
        memory.write16(entry.plus(flags), drive ? physical_drive : 0);
        memory.write_far(entry.plus(drive_parameters), FarPtr{});
        memory.write16(entry.plus(start_cluster), 0);
        memory.write_far(entry.plus(redirector), FarPtr{end_of_chain, end_of_chain});
        // In "C:\WENK" the backslash has index 2.
        memory.write16(entry.plus(root_length), 2);
    }
}

void SystemServices::list_of_lists(Registers& registers) {
    // Programs read the folder table directly from memory, so it is brought up to date before they
    // get the address. A program that keeps the pointer sees the folders as they were at the
    // latest rebuild.
    write_current_folders();
    registers.es = dos_data::segment;
    registers.bx = dos_data::list::start;
}

void SystemServices::server_call(Registers& registers) {
    if (registers.al() != set_extended_error) {
        context_.board.report_unsupported(
            service_name(guest::interrupt_number::dos, registers.ah(), registers.al()));
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    // DS:DX: the registers of a call as 59h left them (AX, BX, CX, ...).
    const FarPtr saved{registers.ds, registers.dx};
    // The words at offsets 0, 2 and 4 are AX, BX and CX. AX = 0002h, BX = 0803h and CX = 0200h
    // give code 2, class 8, action 3 and locus 2.
    ErrorRecord record;
    record.code = DosError(context_.memory.read16(saved));
    const std::uint16_t bx = context_.memory.read16(saved.plus(2));
    record.error_class = Registers::high(bx);
    record.action = Registers::low(bx);
    record.locus = Registers::high(context_.memory.read16(saved.plus(4)));
    context_.errors.set(record);
}

// Subfunctions up to 07h give information: 01h copies the block itself, the others a pointer to a
// table. From 20h on they convert or judge the caller's characters. An AL not listed fails with
// invalid_function.
void SystemServices::extended_country(Registers& registers) {
    switch (registers.al()) {
    case extended::general: return copy_general_information(registers);
    case extended::upper_case:
    // Both IDs lead to one table; the answer still carries the ID that was asked for, because
    // copy_table_pointer takes it from AL.
    case extended::file_name_upper_case:
        return copy_table_pointer(registers, dos_data::upper_case_table);
    case extended::file_name_terminators:
        return copy_table_pointer(registers, dos_data::file_name_terminators);
    case extended::collating: return copy_table_pointer(registers, dos_data::collating_table);
    case extended::double_byte: return copy_table_pointer(registers, dos_data::double_byte_table);
    case extended::upper_case_character: return upper_case_character(registers);
    case extended::upper_case_text:
        upper_case_text(FarPtr{registers.ds, registers.dx}, registers.cx, false);
        return ExtendedError::succeed(registers);
    case extended::upper_case_asciiz:
        // 10000h is the size of a segment, a limit that ends the loop even if the text has no zero
        // byte.
        upper_case_text(FarPtr{registers.ds, registers.dx}, 0x10000, true);
        return ExtendedError::succeed(registers);
    case extended::yes_or_no:
        registers.ax = yes_no_answer(registers.dl());
        return ExtendedError::succeed(registers);
    default: return context_.errors.fail(registers, DosError::invalid_function);
    }
}

void SystemServices::copy_general_information(Registers& registers) {
    // BX is the code page and DX the country; either may be FFFFh for the current one, and both
    // must match.
    const bool ours = (registers.bx == extended::current || registers.bx == code_page_437) &&
                      (registers.dx == extended::current || registers.dx == united_states);
    if (!ours) {
        return context_.errors.fail(registers, DosError::file_not_found);
    }
    if (registers.cx < extended::pointer_answer_length) {
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    Memory& memory = context_.memory;
    const FarPtr buffer{registers.es, registers.di};
    // A full answer has 7 + 34 = 41 bytes. A smaller CX cuts it off: with CX = 10 the header and
    // the first 3 bytes of the country block are written, and CX returns 10.
    const std::uint16_t length =
        std::min<std::uint16_t>(registers.cx, extended::header_length + country::length);
    std::array<std::uint8_t, extended::header_length + country::length> answer{};
    answer[0] = extended::general;
    // The size counts what follows it: 34 bytes of country block and 4 for the country and code
    // page words, 38 in all even when the answer is cut. Its high byte and that of the country
    // stay 0 from the initializer.
    answer[1] = std::uint8_t(country::length + 4);
    answer[3] = std::uint8_t(united_states);
    // 437 is 01B5h, stored low byte first as B5h, 01h.
    answer[5] = std::uint8_t(code_page_437 & 0xFF);
    answer[6] = std::uint8_t(code_page_437 >> 8);
    memory.read_block(dos_data::at(dos_data::country_block),
                      std::span(answer).subspan(extended::header_length));
    memory.write_block(buffer, std::span(answer).first(length));
    registers.cx = length;
    ExtendedError::succeed(registers);
}

// Hands out the address of the table in the DOS segment, not a copy, so a program that writes
// through it changes the table for later readers too. A buffer under 5 bytes is refused before
// anything is written.
void SystemServices::copy_table_pointer(Registers& registers, std::uint16_t table) {
    if (registers.cx < extended::pointer_answer_length) {
        return context_.errors.fail(registers, DosError::invalid_function);
    }
    const FarPtr buffer{registers.es, registers.di};
    context_.memory.write8(buffer, registers.al());
    context_.memory.write_far(buffer.plus(1), dos_data::at(table));
    registers.cx = extended::pointer_answer_length;
    ExtendedError::succeed(registers);
}

void SystemServices::upper_case_character(Registers& registers) {
    registers.set_dl(country_upper_case(registers.dl()));
    ExtendedError::succeed(registers);
}

// Converts in place. With till_zero the length is only an upper limit and the zero stays
// untouched; without it zero bytes count as text and exactly length bytes are handled, none if it
// is 0.
void SystemServices::upper_case_text(FarPtr text, std::size_t length, bool till_zero) {
    Memory& memory = context_.memory;
    for (std::size_t i = 0; i < length; ++i) {
        const FarPtr at = text.plus(std::uint16_t(i));
        const std::uint8_t c = memory.read8(at);
        if (till_zero && c == 0) {
            return;
        }
        memory.write8(at, country_upper_case(c));
    }
}

// Get returns 437 as both the active page (BX) and the system's own (DX). Set looks at BX alone:
// 437 succeeds with nothing to change, any other page fails with file_not_found.
void SystemServices::code_page(Registers& registers) {
    switch (registers.al()) {
    case code_page_function::get:
        registers.bx = code_page_437;
        registers.dx = code_page_437;
        return ExtendedError::succeed(registers);
    case code_page_function::set:
        if (registers.bx != code_page_437) {
            return context_.errors.fail(registers, DosError::file_not_found);
        }
        return ExtendedError::succeed(registers);
    default: return context_.errors.fail(registers, DosError::invalid_function);
    }
}

} // namespace pc::dos
