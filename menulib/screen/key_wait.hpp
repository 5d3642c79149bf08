#pragma once
// WAITKEY: the menu program's wait for a key, with an optional limit in timer ticks. Keys bound
// to the run time's hot-key procedures run their procedure and never reach the caller; the keys
// that the mouse's keyboard emulation puts into the BIOS buffer arrive here like typed ones.
#include "guest/bios_calls.hpp"
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/terminal/terminal_driver.hpp"
#include "runtime/hot_keys.hpp"

#include <cstdint>

namespace menulib {

class KeyWait {
  public:
    KeyWait(guest::Processor& cpu, TerminalDriver& terminal)
        : cpu_(cpu), terminal_(terminal), video_bios_(cpu) {}

    void bind(runtime::SymbolTable& symbols);

    void waitkey(runtime::CallContext& call);

    // One key poll: the key code of a waiting key, or 0; hot keys are run and used up.
    std::int16_t poll(runtime::HotKeys& hot_keys);
    // Polls until a key that no hot-key procedure takes comes (READS waits so too).
    std::int16_t wait_for_key(runtime::HotKeys& hot_keys);

  private:
    std::int16_t wait_ticks(runtime::HotKeys& hot_keys, std::uint16_t ticks);
    // The procedure runs with the cursor of the active page put back where it was.
    void run_hot_key(runtime::HotKeys& hot_keys, std::int16_t key_code);
    std::uint16_t tick_word();

    guest::Processor& cpu_;
    TerminalDriver& terminal_;
    guest::VideoBios video_bios_;
};

} // namespace menulib
