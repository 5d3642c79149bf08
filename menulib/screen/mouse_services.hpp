#pragma once
// The mouse services: a keyboard emulation (M_SET_ON) that turns motion into arrow keys and
// buttons into Enter, Esc and F1 through an event handler the driver calls from its interrupt,
// and the pointer's row, column, buttons and regions (M_ROW, M_COL, M_REGION, M_AREGION,
// _ISBUTTON), the text pointer (M_CSRON, M_CSROFF) and the switch MOUSE. Everything goes through
// the mouse driver's interrupt 33h.
#include "guest/program.hpp"
#include "menulib/host/function_table.hpp"
#include "menulib/screen/family_steps.hpp"
#include "menulib/screen/settings_store.hpp"
#include "menulib/screen/video_state.hpp"

#include <cstdint>

namespace menulib {

namespace mouse_presence {
inline constexpr std::uint8_t absent = 0; // or switched off by MOUSE(.F.)
inline constexpr std::uint8_t present = 1;
inline constexpr std::uint8_t untested = 255;
} // namespace mouse_presence

struct MouseState {
    static constexpr std::uint8_t motion_events_per_key = 10;

    std::uint8_t presence = mouse_presence::untested;
    std::uint8_t pointer_shown = 0;
    // Touched only by the event handler, in the driver's interrupt.
    std::uint8_t horizontal_countdown = motion_events_per_key;
    std::uint8_t vertical_countdown = motion_events_per_key;
    guest::FarPtr event_handler; // null until M_SET_ON first installs it
};

struct PointerCell {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
};

class MouseServices final : public MouseSteps {
  public:
    MouseServices(guest::ProgramContext& program, const VideoState& video, SettingsStore& settings)
        : program_(program), cpu_(program.cpu()), video_(video), settings_(settings) {}
    MouseServices(const MouseServices&) = delete;
    MouseServices& operator=(const MouseServices&) = delete;

    const MouseState& state() const { return state_; }

    bool mouse_present() override;
    void reset_driver() override;
    void set_limits() override;
    void hide_pointer() override;
    void shut_down() override;

    void bind(runtime::SymbolTable& symbols);

    void m_set_on(runtime::CallContext& call);
    void m_set_off(runtime::CallContext& call);
    void mouse(runtime::CallContext& call);
    void m_row(runtime::CallContext& call);
    void m_col(runtime::CallContext& call);
    void m_csron(runtime::CallContext& call);
    void m_csroff(runtime::CallContext& call);
    void m_region(runtime::CallContext& call);
    void m_aregion(runtime::CallContext& call);
    void is_button(runtime::CallContext& call);

  private:
    // The interrupt 33h vector leads somewhere other than an IRET.
    bool driver_installed();
    guest::Registers call_driver(std::uint16_t function, guest::Registers registers = {});
    // False when the driver finds no mouse.
    bool reset();
    void show_or_hide_pointer(std::uint8_t shown, std::uint16_t function);
    PointerCell pointer_cell();
    bool pointer_in(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                    std::uint16_t right);

    // The event handler, called by the driver with the events in AX.
    void on_event(guest::Registers& registers);
    void count_motion();
    // Into the BIOS keyboard buffer with interrupts disabled; dropped when the buffer is full.
    void put_key(std::uint16_t key);

    guest::ProgramContext& program_;
    guest::Processor& cpu_;
    const VideoState& video_;
    SettingsStore& settings_;
    MouseState state_;
};

} // namespace menulib
