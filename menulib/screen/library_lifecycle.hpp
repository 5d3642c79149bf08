#pragma once
// The library start-up, once before the program's first statement, and the library shutdown,
// just before the program ends through DOS. Every interrupt vector the library may take over is
// saved at start-up and given back at shutdown.
#include "guest/processor.hpp"
#include "menulib/screen/family_steps.hpp"
#include "menulib/screen/video_functions.hpp"
#include "menulib/terminal/machine_services.hpp"

namespace menulib {

class LibraryLifecycle {
  public:
    LibraryLifecycle(guest::Processor& cpu, VideoFunctions& video, FamilySteps steps)
        : dos_(cpu), video_(video), steps_(steps) {}

    void start_up();
    void shut_down();

  private:
    struct SavedVector {
        std::uint8_t number;
        guest::FarPtr address;
        bool saved = false;
    };
    void save(SavedVector& vector);
    void give_back(SavedVector& vector);

    guest::Dos dos_;
    VideoFunctions& video_;
    FamilySteps steps_;
    SavedVector timer_tick_{interrupt_number::timer_tick, {}};
    SavedVector keyboard_hardware_{interrupt_number::keyboard_hardware, {}};
};

} // namespace menulib
