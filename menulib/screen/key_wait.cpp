/*
 * Fetches key codes from the terminal's keyboard, running bound hot keys on the way, and builds
 * WAITKEY's three forms on that: a single poll, a wait without limit and a wait limited in ticks.
 * Results pass through the terminal's shared KeyboardState: poll clears the codes, gets a key and
 * picks its code up from current_key_code. The limited wait measures time by the BIOS tick word.
 */
#include "menulib/screen/key_wait.hpp"

#include "guest/bios_data_area.hpp"
#include "guest/memory_map.hpp"
#include "runtime/runtime.hpp"

namespace menulib {

namespace {
// The key mode the library's own key waits read in.
constexpr std::uint8_t library_key_mode = 4;
constexpr std::int16_t no_key = 0;

constexpr std::array<host::NamedFunction<KeyWait>, 1> key_wait_functions{{
    {"WAITKEY", &KeyWait::waitkey, "[nTicks]",
     "waits for a key, at most nTicks; its code, 0 when none came"},
}};
static_assert(host::all_library_names(key_wait_functions));
} // namespace

void KeyWait::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the key wait", *this, key_wait_functions);
}

std::uint16_t KeyWait::tick_word() {
    return cpu_.peek16(guest::memory_map::bios_data_segment, guest::bda::timer_ticks);
}

void KeyWait::run_hot_key(runtime::HotKeys& hot_keys, std::int16_t key_code) {
    // The page is noted before the procedure runs, so the cursor is restored on that page even if
    // the procedure switches to another.
    const std::uint8_t page = video_bios_.get_mode().page;
    const guest::CursorInfo cursor = video_bios_.read_cursor(page);
    hot_keys.run(key_code);
    video_bios_.set_cursor_position(page, cursor.row, cursor.column);
}

std::int16_t KeyWait::poll(runtime::HotKeys& hot_keys) {
    KeyboardState& keys = terminal_.key_state();
    for (;;) {
        // Set afresh every round, so that nothing a hot-key procedure left here reaches the next
        // peek.
        keys.key_mode = library_key_mode;
        keys.current_key_code = no_key;
        keys.last_key_code = no_key;
        if (terminal_.keyboard().peek_key() == 0) {
            return no_key;
        }
        terminal_.keyboard().get_key();
        const std::int16_t key_code = keys.current_key_code;
        keys.current_key_code = no_key;
        if (!hot_keys.bound(key_code)) {
            return key_code;
        }
        run_hot_key(hot_keys, key_code);
    }
}

std::int16_t KeyWait::wait_for_key(runtime::HotKeys& hot_keys) {
    for (;;) {
        const std::int16_t key_code = poll(hot_keys);
        if (key_code != no_key) {
            return key_code;
        }
    }
}

std::int16_t KeyWait::wait_ticks(runtime::HotKeys& hot_keys, std::uint16_t ticks) {
    // Each poll that finds the tick word moved on counts one tick, however far it moved.
    std::uint16_t seen = tick_word();
    std::uint16_t counted = 0;
    for (;;) {
        const std::int16_t key_code = poll(hot_keys);
        if (key_code != no_key) {
            return key_code;
        }
        if (tick_word() != seen) {
            // Moves by one rather than to the current word, so a lag is made up: after a jump from
            // 100 to 103, three polls count three ticks.
            ++seen;
            ++counted;
        }
        if (counted >= ticks) {
            return no_key;
        }
    }
}

void KeyWait::waitkey(runtime::CallContext& call) {
    runtime::HotKeys& hot_keys = call.runtime().hot_keys();
    if (host::argument_count(call) == 0) {
        call._retni(poll(hot_keys));
        return;
    }
    // -1 becomes 65535 ticks, about an hour; 0 waits without limit.
    const auto ticks = std::uint16_t(call._parni(1));
    call._retni(ticks == 0 ? wait_for_key(hot_keys) : wait_ticks(hot_keys, ticks));
}

} // namespace menulib
