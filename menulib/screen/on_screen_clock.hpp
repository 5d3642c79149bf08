#pragma once
// The on-screen clock: CLOCK24 puts a running 24-hour clock (hh:mm:ss) at a screen position and
// UNCLOCK24 takes it away. It lives in a handler on the timer tick (interrupt 1Ch) that writes its
// eight cells straight into video memory on every tick, so it keeps running whatever the program
// does. The handler chains to the vector it found, never enables interrupts, and recomputes the
// text only every 18 ticks.
#include "guest/program.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/video_state.hpp"
#include "menulib/terminal/terminal_driver.hpp"

#include <array>
#include <cstdint>

namespace menulib {

struct ClockState {
    static constexpr std::size_t cells = 8;

    std::uint8_t installed = 0;
    guest::FarPtr previous_vector;
    std::uint16_t video_segment = 0;
    // Wider than the machine's word, so that a position off the page stays off it.
    std::int32_t cell_offset = 0;
    std::uint8_t attribute = 0;
    std::uint8_t retrace = 0;
    std::uint8_t countdown = 0; // ticks until the text is recomputed
    std::array<char, cells> text{'0', '0', ':', '0', '0', ':', '0', '0'};
    guest::FarPtr handler; // the clock's routine, null until the first CLOCK24 installs it
};

// The clock text for a BIOS tick count, as the handler computes it.
std::array<char, ClockState::cells> clock_text(std::uint32_t ticks);

class OnScreenClock {
  public:
    OnScreenClock(guest::ProgramContext& program, const VideoState& video, TerminalDriver& terminal)
        : program_(program), cpu_(program.cpu()), video_(video), terminal_(terminal) {}
    OnScreenClock(const OnScreenClock&) = delete;
    OnScreenClock& operator=(const OnScreenClock&) = delete;

    void bind(runtime::SymbolTable& symbols);

    void clock24(runtime::CallContext& call);
    void unclock24(runtime::CallContext& call);

    // The timer tick handler.
    void tick(guest::Registers& registers);

  private:
    void place(runtime::CallContext& call);
    void draw();
    bool on_page(std::int32_t offset) const;

    guest::ProgramContext& program_;
    guest::Processor& cpu_;
    const VideoState& video_;
    TerminalDriver& terminal_;
    ClockState state_;
};

} // namespace menulib
