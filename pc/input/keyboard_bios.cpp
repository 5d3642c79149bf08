#include "pc/input/keyboard_bios.hpp"

#include "pc/bios/bios_rom.hpp"
#include "pc/core/bios_data_area.hpp"
#include "pc/core/memory_map.hpp"

namespace pc {

namespace {

// The bits that hold_shift_keys replaces with each key; the other bits of the flags byte, such as
// the insert state, must survive.
constexpr std::uint8_t held_key_flags = bda::keyboard_flag::right_shift |
                                        bda::keyboard_flag::left_shift | bda::keyboard_flag::ctrl |
                                        bda::keyboard_flag::alt;

// 0040:0018: which of the keys are down at the moment.
namespace flags_2 {
constexpr std::uint8_t left_ctrl = 0x01;
constexpr std::uint8_t left_alt = 0x02;
constexpr std::uint8_t system_request = 0x04;
constexpr std::uint8_t lock_keys_down = 0x70; // Scroll Lock, Num Lock, Caps Lock
} // namespace flags_2

// 0040:0096.
namespace flags_3 {
// These bits already stand where function 12h wants them in AH, so they are merged without a
// shift.
constexpr std::uint8_t right_ctrl_and_alt = 0x0C;
constexpr std::uint8_t enhanced_keyboard = 0x10;
} // namespace flags_3

// Function 12h's AH: left Ctrl and Alt in bits 0-1, right ones in 2-3, locks in 4-6, SysRq 7.
constexpr std::uint8_t extended_left_keys = flags_2::left_ctrl | flags_2::left_alt;
// 04h shifted left by 5 is 80h.
constexpr int system_request_to_bit_7 = 5;

constexpr std::uint8_t insert_key_scan = 0x52;
constexpr int bits_per_byte = 8;
// The last scan code of a key word that the 84-key keyboard's BIOS gives (Ctrl-PgUp).
constexpr std::uint8_t last_compatible_scan = 0x84;
// The enhanced keyboard's grey Enter and keypad slash come with scan code E0h; the old form
// gives them the main keys' scan codes.
constexpr std::uint8_t grey_keypad_scan = 0xE0;
constexpr std::uint8_t enter_scan = 0x1C;
constexpr std::uint8_t slash_scan = 0x35;
constexpr std::uint8_t slash_character = '/';
constexpr std::uint8_t no_character = 0x00;

// INT 16h function 05h's answers in AL.
// Function 09h's answer (Ralf Brown's interrupt list, INT 16/AH=09h): 0305h and 0Ah are there.
constexpr std::uint8_t typematic_rate_and_delay = 0x04;
constexpr std::uint8_t keyboard_id_supported = 0x10;
// An MF II keyboard, as its controller translates it.
constexpr std::uint16_t multifunction_keyboard_id = 0x41AB;
// AH with the carry flag set for a function the BIOS does not have.
constexpr std::uint8_t not_supported = 0x86;

// INT 16h function 05h's answers in AL.
constexpr std::uint8_t stored = 0x00;
constexpr std::uint8_t buffer_full = 0x01;

bool is_extended_character(std::uint8_t character) {
    return character == no_character || character == grey_key_character;
}

// The key in the form INT 16h 00h/01h give it, or none for a key they pass over.
MaybeKey compatible_form(std::uint16_t key) {
    // The E0h test has to come first, since E0h is also above 84h and would be passed over. E00Dh
    // becomes 1C0Dh, E02Fh becomes 352Fh, 48E0h becomes 4800h, and 8500h (F11) gives none. A word
    // with scan code 0 keeps its E0h as an ordinary character.
    auto scan = std::uint8_t(key >> 8);
    auto character = std::uint8_t(key);
    if (scan == grey_keypad_scan) {
        scan = character == slash_character ? slash_scan : enter_scan;
    } else if (scan > last_compatible_scan) {
        return MaybeKey{};
    } else if (character == grey_key_character && scan != 0) {
        character = no_character;
    }
    return MaybeKey{std::uint16_t((scan << 8) | character)};
}

} // namespace

KeyboardBios::KeyboardBios(Board& board)
    : board_(board), events_(board.events), enhanced_(board.config.enhanced_keyboard),
      look_cycles_(4 * board.cpu.costs().memory_access + board.cpu.costs().loop),
      buffer_(board.memory), controller_(board), scan_codes_(board.memory) {
    buffer_.reset();
    set_flags_byte(bda::keyboard_flags, 0);
    set_flags_byte(bda::keyboard_flags_2, 0);
    set_flags_byte(bda::keyboard_flags_3, enhanced_ ? flags_3::enhanced_keyboard : 0);
    board_.set_vector_handler(keyboard_hardware_interrupt,
                              bios_rom::at(bios_rom::keyboard_hardware),
                              [this](Registers& registers) { keyboard_interrupt(registers); });
    board_.set_vector_handler(keyboard_service_interrupt, bios_rom::at(bios_rom::keyboard_service),
                              [this](Registers& registers) { service(registers); });
}

void KeyboardBios::press(const KeyStroke& stroke) {
    controller_.press(stroke);
}

void KeyboardBios::keyboard_interrupt(Registers&) {
    const std::uint8_t code = board_.cpu.in8(keyboard_port::data);
    if (const auto stroke = controller_.stroke_for(code)) {
        accept(*stroke);
    } else if (const auto key = scan_codes_.translate(code)) {
        store(*key);
    }
    board_.cpu.out8(pic_port::master_command, bios_rom::end_of_interrupt);
}

void KeyboardBios::accept(const KeyStroke& stroke) {
    hold_shift_keys(stroke.shift_flags);
    store(stroke);
}

void KeyboardBios::store(const KeyStroke& stroke) {
    if (stroke.scan == insert_key_scan && is_extended_character(stroke.character)) {
        set_flags_byte(bda::keyboard_flags,
                       std::uint8_t(flags_byte(bda::keyboard_flags) ^ bda::keyboard_flag::insert));
    }
    if (const auto key = stored_form(stroke)) {
        // A full buffer drops the key, silently.
        buffer_.push(*key);
    }
}

void KeyboardBios::hold_shift_keys(std::uint8_t shift_flags) {
    const std::uint8_t held = shift_flags & held_key_flags;
    // Clearing the four bits first releases shift keys that the previous stroke held and this one
    // does not.
    set_flags_byte(bda::keyboard_flags,
                   std::uint8_t((flags_byte(bda::keyboard_flags) & ~held_key_flags) | held));
    // Ctrl and Alt are repeated here as the left keys, so that function 12h, which reads this
    // byte, agrees with the main flags.
    std::uint8_t down = flags_byte(bda::keyboard_flags_2) & ~extended_left_keys;
    if ((held & bda::keyboard_flag::ctrl) != 0) {
        down |= flags_2::left_ctrl;
    }
    if ((held & bda::keyboard_flag::alt) != 0) {
        down |= flags_2::left_alt;
    }
    set_flags_byte(bda::keyboard_flags_2, down);
}

// With an enhanced keyboard the full word is stored and converted on reading, since either kind of
// function may ask for it. Otherwise the reduction happens here: Up 48E0h is stored as 4800h, and
// F11 (85h) is not stored.
std::optional<std::uint16_t> KeyboardBios::stored_form(const KeyStroke& stroke) const {
    if (enhanced_) {
        return stroke.word();
    }
    if (stroke.scan > last_compatible_scan) {
        return std::nullopt;
    }
    const std::uint8_t character =
        stroke.character == grey_key_character ? no_character : stroke.character;
    return std::uint16_t((stroke.scan << 8) | character);
}

// The key returned stays in the buffer, but a compatible look may remove keys in front of it.
// Observers are told the result after that filtering, so a buffer holding just F11 counts as no
// key.
inline MaybeKey KeyboardBios::look(KeyForm form) {
    MaybeKey key = buffer_.front();
    if (key && enhanced_ && form == KeyForm::compatible) {
        key = first_compatible_key(key);
    }
    events_.notify(&MachineObserver::key_look, bool(key));
    return key;
}

inline void KeyboardBios::check_key(Registers& registers) {
    check(KeyForm::compatible, keyboard_service::status, registers);
}

inline void KeyboardBios::check(KeyForm form, std::uint8_t service, Registers& registers) {
    const MaybeKey key = look(form);
    report(key, registers);
    // Only an event brings a key: a wait that finds none, again and again, is passed over.
    if (!key && !events_.wants_every_key_look()) {
        board_.cpu.watch_service_poll(
            std::uint16_t((keyboard_service_interrupt << bits_per_byte) | service), 0);
    }
}

inline void KeyboardBios::service(Registers& registers) {
    // Programs poll the status far more often than they call anything else: it comes first.
    if (registers.ah() == keyboard_service::status) [[likely]] {
        return check_key(registers);
    }
    switch (registers.ah()) {
    case keyboard_service::read: return read_key(registers);
    case keyboard_service::shift_flags: return read_shift_flags(registers);
    // The rate and the click are the keyboard's own matter: nothing to do.
    case keyboard_service::typematic:
    case keyboard_service::keyclick: return;
    case keyboard_service::store: return store_key_service(registers);
    case keyboard_service::capabilities: return capabilities(registers);
    case keyboard_service::keyboard_id: return keyboard_id(registers);
    case keyboard_service::extended_read: return read_extended_key(registers);
    case keyboard_service::extended_status: return check_extended_key(registers);
    case keyboard_service::extended_shift_flags: return read_extended_shift_flags(registers);
    default: return unknown(registers);
    }
}

void KeyboardBios::capabilities(Registers& registers) {
    if (enhanced_) {
        registers.set_al(typematic_rate_and_delay | keyboard_id_supported);
    }
}

void KeyboardBios::keyboard_id(Registers& registers) {
    if (enhanced_) {
        registers.bx = multifunction_keyboard_id;
    }
}

void KeyboardBios::unknown(Registers& registers) {
    board_.report_unsupported(service_name(keyboard_service_interrupt, registers.ah()));
    registers.set_ah(not_supported);
    registers.set_carry(true);
}

void KeyboardBios::read_key(Registers& registers) {
    registers.ax = wait_and_take(KeyForm::compatible);
}

void KeyboardBios::read_shift_flags(Registers& registers) {
    registers.set_al(flags_byte(bda::keyboard_flags));
    events_.notify(&MachineObserver::shift_flags_read);
}

void KeyboardBios::store_key_service(Registers& registers) {
    if (enhanced_) {
        // The caller's word goes in as given, without stored_form; a full buffer is reported in
        // AL.
        registers.set_al(buffer_.push(registers.cx) ? stored : buffer_full);
    }
}

void KeyboardBios::read_extended_key(Registers& registers) {
    if (enhanced_) {
        registers.ax = wait_and_take(KeyForm::extended);
    }
}

void KeyboardBios::check_extended_key(Registers& registers) {
    if (enhanced_) {
        check(KeyForm::extended, keyboard_service::extended_status, registers);
    }
}

void KeyboardBios::read_extended_shift_flags(Registers& registers) {
    if (!enhanced_) {
        return;
    }
    const std::uint8_t down = flags_byte(bda::keyboard_flags_2);
    const std::uint8_t right = flags_byte(bda::keyboard_flags_3) & flags_3::right_ctrl_and_alt;
    const auto system_request =
        std::uint8_t((down & flags_2::system_request) << system_request_to_bit_7);
    registers.set_al(flags_byte(bda::keyboard_flags));
    registers.set_ah(std::uint8_t((down & extended_left_keys) | right |
                                  (down & flags_2::lock_keys_down) | system_request));
    events_.notify(&MachineObserver::shift_flags_read);
}

// Drops keys from the front until one has a compatible form or the buffer is empty. With 8500h
// then 48E0h waiting, the first is removed and 4800h returned, while 48E0h stays in the buffer.
// Even a status call removes such keys, so a later extended read no longer finds them.
MaybeKey KeyboardBios::first_compatible_key(MaybeKey key) {
    while (key && !compatible_form(key.word())) {
        buffer_.pop();
        key = buffer_.front();
    }
    return key ? compatible_form(key.word()) : key;
}

std::uint16_t KeyboardBios::wait_and_take(KeyForm form) {
    // Keys and ticks must keep coming while the BIOS waits.
    board_.cpu.sti();
    for (;;) {
        if (const MaybeKey key = look(form)) {
            // look has already cleared passed-over keys, so the front entry is the one just
            // returned, though perhaps in its unconverted form.
            buffer_.pop();
            events_.notify(&MachineObserver::key_taken, key.word());
            return key.word();
        }
        // Spending cycles lets time advance so that INT 09h can put a key in the buffer; without
        // it the loop would never see one arrive.
        board_.cpu.spend(look_cycles_);
    }
}

// The zero flag set means no key, and AX then keeps the caller's value.
void KeyboardBios::report(MaybeKey key, Registers& registers) const {
    registers.set_zero(!key);
    if (key) {
        registers.ax = key.word();
    }
}

// The byte is read from machine memory each time, so a change that a program makes to it takes
// effect at once.
std::uint8_t KeyboardBios::flags_byte(std::uint16_t offset) const {
    return board_.memory.read8(FarPtr{memory_map::bios_data_segment, offset});
}

void KeyboardBios::set_flags_byte(std::uint16_t offset, std::uint8_t value) {
    board_.memory.write8(FarPtr{memory_map::bios_data_segment, offset}, value);
}

} // namespace pc
