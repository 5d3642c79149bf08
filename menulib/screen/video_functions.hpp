#pragma once
// The video state and the screen mode: SETMODE, GETMODE, __VINIT, MONTYPE, MAXROW, MAXCOL,
// CSROFF, CSRON and ENHANCED, the video state initialisation that every mode change ends with,
// and the cursor shape setter that all cursor changes go through.
#include "guest/processor.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/family_steps.hpp"
#include "menulib/screen/video_state.hpp"
#include "menulib/terminal/machine_services.hpp"
#include "menulib/terminal/terminal_driver.hpp"

namespace menulib {

class VideoFunctions {
  public:
    // The video state is the library's one record of the display, which the other families
    // read; this family builds it.
    VideoFunctions(guest::Processor& cpu, TerminalDriver& terminal, VideoState& state,
                   FamilySteps steps);
    VideoFunctions(const VideoFunctions&) = delete;
    VideoFunctions& operator=(const VideoFunctions&) = delete;

    const VideoState& state() const { return state_; }

    void initialise_video_state();
    // __VINIT: everything that depends on the mode.
    void reinitialise();
    void set_cursor_shape(std::uint16_t shape);
    // Waits (bounded) for the vertical retrace on the adapter's input status register.
    void wait_for_vertical_retrace();

    void bind(runtime::SymbolTable& symbols);

    void setmode(runtime::CallContext& call);
    void getmode(runtime::CallContext& call);
    void vinit(runtime::CallContext& call);
    void montype(runtime::CallContext& call);
    void maxrow(runtime::CallContext& call);
    void maxcol(runtime::CallContext& call);
    void csroff(runtime::CallContext& call);
    void csron(runtime::CallContext& call);
    void enhanced(runtime::CallContext& call);

  private:
    void set_mode(std::uint8_t mode);
    void select_rows_43();
    void select_rows_50();
    void select_alternate_print_screen();
    std::uint16_t test_enhanced_keyboard();
    void read_geometry();
    void derive_sizes();
    void hand_over_to_terminal();
    std::uint16_t initial_cursor_shape() const;

    guest::Processor& cpu_;
    TerminalDriver& terminal_;
    FamilySteps steps_;
    guest::VideoBios video_bios_;
    VideoState& state_;
};

} // namespace menulib
