#include "setup/keyboard.hpp"

#include "setup/platform.hpp"

#include <algorithm>

namespace setup {

namespace {
// The compiled poll routine around the BIOS call (the key string's descriptor and its
// storage) takes about as long as two passes of the compiled counting loop. Without it the
// 25,000 polls of a timed wait would pass in a third of a second on a fast machine.
constexpr std::uint32_t poll_routine_passes = 2;
} // namespace

Keyboard::Keyboard(guest::Processor& cpu) : cpu_(cpu) {}

bool is_escape(const std::string& key) {
    return key.size() == 1 && key.front() == key_code::escape;
}

std::string Keyboard::poll() {
    cpu_.run_counting_loop(poll_routine_passes);
    guest::Registers status;
    status.set_ah(keyboard_function::status);
    cpu_.interrupt(interrupt_number::keyboard, status);
    if (status.zero()) {
        return {};
    }
    guest::Registers read;
    read.set_ah(keyboard_function::read_key);
    cpu_.interrupt(interrupt_number::keyboard, read);
    if (char(read.al()) == key_code::extended) {
        return std::string{key_code::extended, char(read.ah())};
    }
    return std::string(1, char(read.al()));
}

std::string Keyboard::wait_for_key() {
    for (;;) {
        std::string key = poll();
        if (!key.empty()) {
            return key;
        }
    }
}

void Keyboard::timed_key_wait() {
    for (int polls = 0; polls < timed_wait_polls; ++polls) {
        if (!poll().empty()) {
            return;
        }
    }
}

std::string Keyboard::read_line(Console& console) {
    std::string line;
    for (;;) {
        const std::string key = wait_for_key();
        if (key.size() != 1) {
            continue;
        }
        const char character = key.front();
        if (character == key_code::enter) {
            console.write("", LineEnd::yes);
            break;
        }
        if (character == key_code::backspace) {
            if (!line.empty()) {
                line.pop_back();
                console.erase_previous();
            }
            continue;
        }
        const auto code = std::uint8_t(character);
        if (code >= key_code::first_printable && code != key_code::del &&
            line.size() < line_prompt_limit) {
            line.push_back(character);
            console.write(key, LineEnd::no);
        }
    }
    return line.substr(std::min(line.find_first_not_of(' '), line.size()));
}

} // namespace setup
