#pragma once
// The trace: one JSON object a line, each with "t" (emulated time in timer ticks) and "type".
// A "screen" line comes whenever the shown page has changed, at the moments a program looks for
// a key, a tone starts, a program starts or ends, and the run stops, before that moment's own
// line. Of the looks of a program that waits for a key, one a millisecond is enough. A tone still
// sounding after 5 seconds, or when the run ends, is written with its length so far and
// "sounding": true. A tone's
// length is known only when it ends: lines after its start are held back until then, so that the
// trace stays in order of time.
#include "frontend/key_labels.hpp"
#include "pc/core/machine_events.hpp"
#include "pc/machine/machine.hpp"
#include "pc/video/text_screen.hpp"

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

namespace frontend {

enum class TraceDosCalls { no, yes };

class TraceWriter : public pc::MachineObserver {
  public:
    TraceWriter(std::ostream& out, pc::Machine& machine, KeyLabels& labels,
                TraceDosCalls dos_calls);
    ~TraceWriter() override;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void key_look(bool found) override;
    void key_taken(std::uint16_t key) override;
    void tone_started(std::uint32_t hz, double start_ticks) override;
    void tone_ended(const pc::Tone& tone) override;
    void program_started(std::string_view dos_path, std::string_view tail) override;
    void program_ended(std::uint8_t exit_code) override;
    void dos_call(const pc::DosCall& call) override;
    void unsupported_service(const pc::UnsupportedService& call) override;
    bool wants_dos_calls() const override { return dos_calls_ == TraceDosCalls::yes; }

    // Called after each screen line, for the pictures of --png-each.
    void on_screen(std::function<void()> listener) { screen_listener_ = std::move(listener); }

    void halt(std::string_view reason);
    // Writes what is held back, a tone still sounding with its length so far.
    void finish();

  private:
    struct HeldLine {
        std::string text;
        bool ready;
    };
    struct SoundingTone {
        std::uint64_t line;
        std::uint32_t hz;
        double start_ticks;
    };

    nlohmann::ordered_json event(std::string_view type) const;
    void write(const nlohmann::ordered_json& line);
    void write_screen_if_changed();
    enum class Sounding { ended, still };
    void fill_tone(const SoundingTone& tone, double length_ticks, Sounding sounding);
    void release_long_tones();
    void flush_ready_lines();

    std::ostream& out_;
    pc::Machine& machine_;
    KeyLabels& labels_;
    TraceDosCalls dos_calls_;
    pc::TextScreen current_screen_; // storage reused at every look
    std::optional<pc::TextScreen> last_screen_;
    std::deque<HeldLine> held_;
    std::uint64_t first_held_line_ = 0; // the number of lines written so far
    std::deque<SoundingTone> sounding_;
    // Looks that find no key, one after the other with no line written between them.
    bool waiting_ = false;
    std::uint64_t lines_at_last_look_ = 0;
    std::uint64_t last_screen_check_ = 0;
    std::uint64_t waiting_check_cycles_;
    std::function<void()> screen_listener_;
};

// Emulated time as the trace gives it: ticks to four decimals.
double trace_time(double ticks);

} // namespace frontend
