#pragma once
// What the machine tells its drivers (the trace, the terminal, the key script) as it runs.
#include "pc/core/control_flow.hpp"
#include "pc/core/far_pointer.hpp"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

struct Tone {
    std::uint32_t hz;    // 1,193,182 / divisor, rounded to a whole hertz
    double start_ticks;  // emulated time when the speaker sounded it
    double length_ticks; // how long it sounded
};

struct DosCall {
    std::uint8_t function;    // AH
    std::uint8_t subfunction; // AL
    std::string subject;      // the path, handle or drive it names, if any
    std::uint16_t error;      // 0 when it succeeded
};

// Why DOS turned away a question about a drive (its free space, its sectors).
enum class DriveTrouble { not_there, no_disk, unformatted };

// A service a program asked for that the machine does not have ("INT 21h function 5Fh"), with
// the address of the INT that asked, where x86 code made the call.
struct UnsupportedService {
    std::string service;
    std::optional<FarPtr> caller;
};

// "INT 21h function 5Fh", "INT 21h function 44h subfunction 0Fh".
inline std::string service_name(std::uint8_t interrupt, std::uint8_t function,
                                std::optional<std::uint8_t> subfunction = std::nullopt) {
    char text[48];
    if (subfunction) {
        std::snprintf(text, sizeof text, "INT %02Xh function %02Xh subfunction %02Xh", interrupt,
                      function, *subfunction);
    } else {
        std::snprintf(text, sizeof text, "INT %02Xh function %02Xh", interrupt, function);
    }
    return text;
}

class MachineObserver {
  public:
    virtual ~MachineObserver() = default;
    // A program looks for a key (BIOS or DOS) and the BIOS buffer holds none, or some.
    virtual void key_look(bool found) { (void)found; }
    // A key was taken out of the BIOS buffer.
    virtual void key_taken(std::uint16_t key) { (void)key; }
    // A program asked the BIOS for the shift flags.
    virtual void shift_flags_read() {}
    virtual void tone_started(std::uint32_t hz, double start_ticks) {
        (void)hz;
        (void)start_ticks;
    }
    virtual void tone_ended(const Tone& tone) { (void)tone; }
    virtual void program_started(std::string_view dos_path, std::string_view tail) {
        (void)dos_path;
        (void)tail;
    }
    // How the program ends (its own exit, Ctrl-C, a critical error's Abort), just before
    // program_ended.
    virtual void program_ending(TerminationType how) { (void)how; }
    virtual void program_ended(std::uint8_t exit_code) { (void)exit_code; }
    virtual void dos_call(const DosCall& call) { (void)call; }
    // DOS refused a question about a drive. Told only when it fails, so even a run that does not
    // watch every DOS call hears why a drive was turned away.
    virtual void drive_refused(char letter, DriveTrouble trouble) {
        (void)letter;
        (void)trouble;
    }
    // DOS could not start the program a program asked it to run (function 4Bh): the path as
    // asked, and DOS's error code.
    virtual void program_refused(std::string_view dos_path, std::uint16_t error) {
        (void)dos_path;
        (void)error;
    }
    // A program wrote to its standard error handle while it is the console: the screen shows
    // it, and the drivers repeat it on the host's own error output.
    virtual void error_output(std::string_view text) { (void)text; }
    // The first call of each service the machine does not have, so that what a real program
    // needs is seen.
    virtual void unsupported_service(const UnsupportedService& call) { (void)call; }
    // Whether this observer is to hear of every DOS call; describing each one costs, so DOS
    // does it only when someone listens. Fixed for the observer's life.
    virtual bool wants_dos_calls() const { return false; }
    // Whether this observer is to hear of every look for a key, one by one: a wait that looks
    // again and again with no one listening is passed over to its next event. Fixed for the
    // observer's life.
    virtual bool wants_every_key_look() const { return true; }
};

class MachineEvents {
  public:
    void subscribe(MachineObserver& observer) {
        observers_.push_back(&observer);
        if (observer.wants_dos_calls()) {
            count_dos_call_listener(+1);
        }
        key_look_listeners_ += observer.wants_every_key_look() ? 1 : 0;
    }
    void unsubscribe(MachineObserver& observer) {
        if (std::erase(observers_, &observer) == 0) {
            return;
        }
        if (observer.wants_dos_calls()) {
            count_dos_call_listener(-1);
        }
        key_look_listeners_ -= observer.wants_every_key_look() ? 1 : 0;
    }
    bool wants_every_key_look() const { return key_look_listeners_ > 0; }
    bool wants_dos_calls() const { return dos_call_listeners_ > 0; }
    // Told whenever wants_dos_calls() changes, so that DOS need not ask on every call.
    void on_dos_call_listening(std::function<void(bool)> listener) {
        dos_call_listening_ = std::move(listener);
    }

    // Most runs have no observer: the polls that notify on every call then cost one test, and
    // the arguments, taken by value, need no room in memory unless someone listens.
    template <typename Member, typename... Args> void notify(Member member, Args... args) {
        if (observers_.empty()) [[likely]] {
            return;
        }
        notify_each(member, std::move(args)...);
    }

    // Tells of a service the machine does not have, the first time it is asked for.
    [[gnu::noinline]] void report_unsupported(UnsupportedService call) {
        if (reported_services_.insert(call.service).second) {
            notify(&MachineObserver::unsupported_service, std::move(call));
        }
    }

  private:
    // Out of line, so that a poll with no one listening saves no registers for the loop.
    template <typename Member, typename... Args>
    [[gnu::noinline]] void notify_each(Member member, Args... args) {
        for (MachineObserver* observer : observers_) {
            (observer->*member)(args...);
        }
    }
    void count_dos_call_listener(int change) {
        const bool before = wants_dos_calls();
        dos_call_listeners_ += change;
        if (wants_dos_calls() != before && dos_call_listening_) {
            dos_call_listening_(wants_dos_calls());
        }
    }

    std::vector<MachineObserver*> observers_;
    int dos_call_listeners_ = 0;
    int key_look_listeners_ = 0;
    std::function<void(bool)> dos_call_listening_;
    std::set<std::string> reported_services_;
};

} // namespace pc
