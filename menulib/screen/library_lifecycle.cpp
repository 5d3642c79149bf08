/*
 * Saves two interrupt vectors before bringing up video, settings and mouse in that order, and puts
 * them back before the mouse is shut down.
 */
#include "menulib/screen/library_lifecycle.hpp"

namespace menulib {

void LibraryLifecycle::save(SavedVector& vector) {
    vector.address = dos_.get_vector(vector.number);
    vector.saved = true;
}

void LibraryLifecycle::give_back(SavedVector& vector) {
    // Without a saved address, the vector table is left alone.
    if (vector.saved) {
        dos_.set_vector(vector.number, vector.address);
    }
}

void LibraryLifecycle::start_up() {
    save(timer_tick_);
    save(keyboard_hardware_);
    video_.initialise_video_state();
    steps_.settings.fill_defaults();
    steps_.mouse.set_limits();
    if (steps_.mouse.mouse_present()) {
        steps_.mouse.reset_driver();
        // The driver's reset brings back its own limits, so they are set again.
        steps_.mouse.set_limits();
        steps_.settings.fill_defaults();
    }
}

void LibraryLifecycle::shut_down() {
    give_back(timer_tick_);
    give_back(keyboard_hardware_);
    steps_.mouse.shut_down();
}

} // namespace menulib
