/*
 * Turns a failing disk or device into a call of interrupt 24h, and the handler's answer into what
 * the failed DOS call does next. CriticalErrors::raise packs the error into registers, and
 * default_handler reads the same registers back to build its message and its choices. The flags
 * byte in AH binds the two: it decides which letters are offered, and raise applies it again to
 * the answer that comes back. While the handler runs, in_handler_ and the critical-error flag in
 * DOS's data are both set, and both are cleared however the call ends.
 */
#include "pc/dos/critical_error.hpp"

#include "pc/core/control_flow.hpp"
#include "pc/dos/device_headers.hpp"
#include "pc/dos/dos_data.hpp"

#include <array>
#include <string>

namespace pc::dos {

namespace {

constexpr std::uint8_t critical_error_interrupt = 0x24;
constexpr std::uint8_t character_device_bit = 0x80;
constexpr std::uint8_t write_bit = 0x01;
constexpr std::uint8_t area_shift = 1;
constexpr std::uint8_t fail_allowed = 0x08;
constexpr std::uint8_t retry_allowed = 0x10;
constexpr std::uint8_t ignore_allowed = 0x20;
constexpr std::uint8_t extended_error_base = 0x13;

namespace answer {
constexpr std::uint8_t ignore = 0;
constexpr std::uint8_t retry = 1;
constexpr std::uint8_t abort = 2;
constexpr std::uint8_t fail = 3;
} // namespace answer

struct Message {
    std::uint8_t code;
    std::string_view text;
};

// MS-DOS 5's wording.
constexpr std::array messages{
    Message{0x00, "Write protect error"}, Message{0x01, "Invalid unit"},
    Message{0x02, "Not ready"},           Message{0x03, "Invalid device request"},
    Message{0x04, "Data error"},          Message{0x05, "Invalid device request parameters"},
    Message{0x06, "Seek error"},          Message{0x07, "Invalid media type"},
    Message{0x08, "Sector not found"},    Message{0x09, "Printer out of paper error"},
    Message{0x0A, "Write fault error"},   Message{0x0B, "Read fault error"},
    Message{0x0C, "General failure"},     Message{0x0F, "Invalid disk change"},
};

// The codes have gaps: 0Dh and 0Eh are not in the table, so they get the same text as 0Ch.
std::string_view message_of(std::uint8_t code) {
    for (const auto& message : messages) {
        if (message.code == code) {
            return message.text;
        }
    }
    return "General failure";
}

// DOS 3.0 brought Fail and the flags that say which answers are allowed.
constexpr std::uint8_t first_version_with_fail = 3;

// Example: a write to the data area of a disk under DOS 5, with Ignore not allowed, gives 10h +
// 08h + 01h + (3 << 1) = 1Fh. A read of the FAT under DOS 2 gives 30h + (1 << 1) = 32h. The area
// bits are set for disks only; a character device has bit 7 instead.
std::uint8_t flags_of(const CriticalError& error, std::uint8_t dos_major) {
    std::uint8_t flags = std::uint8_t(retry_allowed | fail_allowed);
    if (dos_major < first_version_with_fail) {
        flags = std::uint8_t(retry_allowed | ignore_allowed);
    } else if (error.ignore_allowed) {
        flags |= ignore_allowed;
    }
    if (error.operation == Operation::write) {
        flags |= write_bit;
    }
    if (error.device) {
        flags |= character_device_bit;
    } else {
        flags |= std::uint8_t(std::uint8_t(error.area) << area_shift);
    }
    return flags;
}

// An answer that the flags do not allow is taken as the next stronger one.
std::uint8_t allowed_answer(std::uint8_t given, std::uint8_t flags) {
    // The order of these tests matters: a refused Ignore or Retry becomes Fail first, and the last
    // test can then turn that Fail into Abort. Under DOS 2 flags an answer of 3 therefore ends the
    // program.
    if (given == answer::ignore && (flags & ignore_allowed) == 0) {
        given = answer::fail;
    }
    if (given == answer::retry && (flags & retry_allowed) == 0) {
        given = answer::fail;
    }
    if (given == answer::fail && (flags & fail_allowed) == 0) {
        given = answer::abort;
    }
    return given > answer::fail ? answer::fail : given;
}

// The name field is padded with blanks, so the first blank or zero ends the name; a full
// eight-character name ends with the field.
std::string device_name_at(const Memory& memory, FarPtr header) {
    std::string name;
    for (std::uint16_t i = 0; i < device_header::name_length; ++i) {
        const char c = char(memory.read8(header.plus(std::uint16_t(device_header::name + i))));
        if (c == ' ' || c == '\0') {
            break;
        }
        name += c;
    }
    return name;
}

} // namespace

// Not ready, 02h, becomes 02h + 13h = 15h; general failure, 0Ch, becomes 1Fh.
DosError extended_error_of(CriticalCode code) {
    return DosError(std::uint16_t(std::uint8_t(code) + extended_error_base));
}

CriticalErrors::CriticalErrors(Cpu& cpu, ExtendedError& errors, Console& console,
                               std::uint8_t dos_major)
    : cpu_(cpu), errors_(errors), console_(console), dos_major_(dos_major) {}

Resolution CriticalErrors::raise(const CriticalError& error) {
    // Recorded before the nesting test, so an error inside the handler is noted too, although it
    // calls no handler.
    errors_.note_critical(extended_error_of(error.code));
    if (in_handler_) {
        return Resolution::fail;
    }
    const std::uint8_t flags = flags_of(error, dos_major_);
    const FarPtr header = error.device ? device_header_of(*error.device) : block_device_header();
    Registers registers;
    registers.set_ah(flags);
    registers.set_al(error.drive);
    registers.di = std::uint8_t(error.code);
    registers.bp = header.segment;
    registers.si = header.offset;
    in_handler_ = true;
    // Resident programs read DOS's critical-error flag, the byte before InDOS, to know that DOS
    // may not be called now.
    const FarPtr error_mode = dos_data::at(dos_data::critical_error_flag);
    cpu_.memory().write8(error_mode, 1);
    // The destructor does the clearing because an Abort leaves raise by an exception, as may the
    // interrupt call itself. With the flag left set, every later critical error would fail without
    // asking.
    struct Leave {
        bool& flag;
        Memory& memory;
        FarPtr error_mode;
        ~Leave() {
            flag = false;
            memory.write8(error_mode, 0);
        }
    } leave{in_handler_, cpu_.memory(), error_mode};
    cpu_.interrupt(critical_error_interrupt, registers);
    switch (allowed_answer(registers.al(), flags)) {
    case answer::ignore: return Resolution::ignore;
    case answer::retry: return Resolution::retry;
    case answer::abort: throw ProgramTerminated{0, TerminationType::critical_error};
    default: return Resolution::fail;
    }
}

// Works from the registers alone, not from the CriticalError, so it gives the right text whoever
// called the interrupt with them.
void CriticalErrors::default_handler(Registers& registers) {
    const std::uint8_t flags = registers.ah();
    std::string text = "\r\n";
    text += message_of(std::uint8_t(registers.di));
    text += (flags & write_bit) != 0 ? " writing " : " reading ";
    if ((flags & character_device_bit) != 0) {
        text += "device " + device_name_at(cpu_.memory(), FarPtr{registers.bp, registers.si});
    } else {
        text += "drive ";
        text += char('A' + registers.al());
    }
    text += "\r\nAbort";
    if ((flags & retry_allowed) != 0) {
        text += ", Retry";
    }
    if ((flags & ignore_allowed) != 0) {
        text += ", Ignore";
    }
    if ((flags & fail_allowed) != 0) {
        text += ", Fail";
    }
    text += "?";
    console_.write_text(text);
    for (;;) {
        const std::uint8_t key = console_.read_character();
        // Without the second read the scan code would be taken for a letter: F7 has scan code 41h,
        // which is 'A', and would abort the program.
        if (key == 0) {
            console_.read_character(); // an extended key's scan code is no answer
            continue;
        }
        // Only the comparison uses the capital; the key is echoed as it was typed. A letter whose
        // choice was not offered leaves chosen empty, and the loop waits for another key.
        const char upper = char((key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key);
        std::optional<std::uint8_t> chosen;
        if (upper == 'A') {
            chosen = answer::abort;
        } else if (upper == 'R' && (flags & retry_allowed) != 0) {
            chosen = answer::retry;
        } else if (upper == 'I' && (flags & ignore_allowed) != 0) {
            chosen = answer::ignore;
        } else if (upper == 'F' && (flags & fail_allowed) != 0) {
            chosen = answer::fail;
        }
        if (chosen) {
            console_.write(key);
            console_.write_text("\r\n");
            registers.set_al(*chosen);
            return;
        }
    }
}

} // namespace pc::dos
