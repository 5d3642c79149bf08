#pragma once
// Steps of the function families built on the video state (the mouse services, the menu settings
// store, the field editor's evaluation hook) that run at the library start-up, after every mode
// change and at the library shutdown. Each family brings its own; the base classes stand for a
// family that has nothing to do.
#include <cstdint>

namespace menulib {

class MouseSteps {
  public:
    virtual ~MouseSteps() = default;
    // The mouse-present flag, tested on first use.
    virtual bool mouse_present() { return false; }
    virtual void reset_driver() {}
    // The limits for the current screen, when the mouse-present flag is set.
    virtual void set_limits() {}
    // As M_CSROFF.
    virtual void hide_pointer() {}
    // Event calls off and the pointer hidden, so that no handler outlives the program.
    virtual void shut_down() {}
};

class SettingsSteps {
  public:
    virtual ~SettingsSteps() = default;
    virtual void fill_defaults() {}
    // Slots 10 and 11: the last row and the last column of the screen.
    virtual void set_screen_extent(std::uint16_t last_row, std::uint16_t last_column) {
        (void)last_row;
        (void)last_column;
    }
};

class FieldInputSteps {
  public:
    virtual ~FieldInputSteps() = default;
    // Points the evaluation hook at the library's evaluation routine.
    virtual void set_evaluation_hook() {}
};

struct FamilySteps {
    MouseSteps& mouse;
    SettingsSteps& settings;
    FieldInputSteps& field_input;
};

} // namespace menulib
