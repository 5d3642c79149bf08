/*
 * Turns the machine's events into JSON lines and keeps them in order, although a tone's line can
 * be completed only after later lines exist. Events other than tones get their time from event()
 * and join the queue held_ through write(); lines leave from the front for as long as they are
 * ready. A tone puts in an empty line that blocks the queue until fill_tone() completes it.
 * finish() has to come last, or lines behind a sounding tone never reach the stream.
 */
#include "frontend/trace_writer.hpp"

#include "frontend/code_page_437.hpp"
#include "frontend/screen_json.hpp"
#include "pc/video/video_adapter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace frontend {

namespace {

constexpr double time_resolution = 10'000.0;
constexpr double waiting_check_seconds = 0.001;
// Lines wait for a tone's end at most this long (5 seconds), so that a speaker left on does not
// hold the trace back for good.
constexpr double longest_held_tone_ticks = 91.0;

std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace

// Rounds to the nearest ten-thousandth: 1.23456 goes through 12345.6 and 12346 to 1.2346.
double trace_time(double ticks) {
    return std::round(ticks * time_resolution) / time_resolution;
}

TraceWriter::TraceWriter(std::ostream& out, pc::Machine& machine, KeyLabels& labels,
                         TraceDosCalls dos_calls)
    : out_(out), machine_(machine), labels_(labels), dos_calls_(dos_calls),
      waiting_check_cycles_(machine.clock().cycles_for_seconds(waiting_check_seconds)) {
    machine_.events().subscribe(*this);
}

// Still uses the machine, which must therefore outlive the writer. Held lines are not written
// here.
TraceWriter::~TraceWriter() {
    machine_.events().unsubscribe(*this);
}

nlohmann::ordered_json TraceWriter::event(std::string_view type) const {
    nlohmann::ordered_json line;
    line["t"] = trace_time(machine_.clock().ticks());
    line["type"] = type;
    return line;
}

void TraceWriter::write(const nlohmann::ordered_json& line) {
    // Tones past the limit are filled first, so that the flush below can get past them. Time alone
    // releases nothing: an overdue tone waits for the next line, its own end or finish().
    release_long_tones();
    held_.push_back({json_line(line), true});
    flush_ready_lines();
}

void TraceWriter::flush_ready_lines() {
    while (!held_.empty() && held_.front().ready) {
        out_ << held_.front().text << '\n';
        held_.pop_front();
        // Keeps first_held_line_ + held_.size() equal to the number the next line will get;
        // flushing does not change that sum.
        ++first_held_line_;
    }
}

void TraceWriter::write_screen_if_changed() {
    machine_.video().snapshot(current_screen_);
    // Nothing has been written at the first look, so that one gives a line whatever the screen
    // holds.
    if (last_screen_ && *last_screen_ == current_screen_) {
        return;
    }
    auto line = event("screen");
    add_screen_fields(line, current_screen_);
    write(line);
    last_screen_ = current_screen_;
    if (screen_listener_) {
        screen_listener_();
    }
}

void TraceWriter::key_look(bool found) {
    // A program waiting for a key looks again and again, every few cycles; while nothing else
    // happens, once a millisecond is enough to see what its interrupt routines draw.
    const std::uint64_t lines = first_held_line_ + held_.size();
    // A changed line count means that something was traced since the last look, so the screen is
    // then checked at once.
    const bool still_waiting = !found && waiting_ && lines == lines_at_last_look_;
    const std::uint64_t now = machine_.clock().now();
    if (!still_waiting || now - last_screen_check_ >= waiting_check_cycles_) {
        write_screen_if_changed();
        last_screen_check_ = now;
    }
    waiting_ = !found;
    // Counted again because this look may have written a screen line itself, which must not pass
    // for activity at the next look.
    lines_at_last_look_ = first_held_line_ + held_.size();
}

void TraceWriter::key_taken(std::uint16_t key) {
    auto line = event("key");
    if (auto label = labels_.taken(key)) {
        line["key"] = std::move(*label);
    }
    line["code"] = hex(key, 4);
    write(line);
}

void TraceWriter::tone_started(std::uint32_t hz, double start_ticks) {
    write_screen_if_changed();
    sounding_.push_back({first_held_line_ + held_.size(), hz, start_ticks});
    held_.push_back({{}, false});
}

void TraceWriter::tone_ended(const pc::Tone& tone) {
    // A tone written while it still sounded has left the list.
    const auto found =
        std::find_if(sounding_.begin(), sounding_.end(), [&](const SoundingTone& sounding) {
            return sounding.start_ticks == tone.start_ticks;
        });
    if (found == sounding_.end()) {
        return;
    }
    fill_tone(*found, tone.length_ticks, Sounding::ended);
    // Only now, since fill_tone() reads the entry that the iterator points to.
    sounding_.erase(found);
    flush_ready_lines();
}

void TraceWriter::release_long_tones() {
    const double now = machine_.clock().ticks();
    // Tones are appended as they start, so the front one is looked at first and the loop stops at
    // one still within the limit. The flush is left to write().
    while (!sounding_.empty() && now - sounding_.front().start_ticks > longest_held_tone_ticks) {
        fill_tone(sounding_.front(), now - sounding_.front().start_ticks, Sounding::still);
        sounding_.pop_front();
    }
}

void TraceWriter::fill_tone(const SoundingTone& tone, double length_ticks, Sounding sounding) {
    nlohmann::ordered_json line;
    line["t"] = trace_time(tone.start_ticks);
    line["type"] = "tone";
    line["hz"] = tone.hz;
    line["ticks"] = trace_time(length_ticks);
    if (sounding == Sounding::still) {
        line["sounding"] = true;
    }
    HeldLine& held = held_[tone.line - first_held_line_];
    held.text = json_line(line);
    held.ready = true;
}

void TraceWriter::program_started(std::string_view dos_path, std::string_view tail) {
    write_screen_if_changed();
    auto line = event("exec");
    line["program"] = utf8_from_dos(dos_path);
    line["tail"] = utf8_from_dos(tail);
    write(line);
}

void TraceWriter::program_ended(std::uint8_t exit_code) {
    write_screen_if_changed();
    auto line = event("exit");
    line["code"] = exit_code;
    write(line);
}

void TraceWriter::dos_call(const pc::DosCall& call) {
    if (dos_calls_ == TraceDosCalls::no) {
        return;
    }
    auto line = event("dos");
    line["function"] = hex(call.function, 2);
    line["al"] = hex(call.subfunction, 2);
    if (!call.subject.empty()) {
        line["subject"] = utf8_from_dos(call.subject);
    }
    if (call.error != 0) {
        line["error"] = call.error;
    }
    write(line);
}

void TraceWriter::unsupported_service(const pc::UnsupportedService& call) {
    auto line = event("unsupported");
    line["service"] = call.service;
    if (call.caller) {
        line["caller"] = hex(call.caller->segment, 4) + ":" + hex(call.caller->offset, 4);
    }
    write(line);
}

void TraceWriter::halt(std::string_view reason) {
    write_screen_if_changed();
    auto line = event("halt");
    line["reason"] = reason;
    write(line);
}

void TraceWriter::finish() {
    const double now = machine_.clock().ticks();
    for (const SoundingTone& tone : sounding_) {
        fill_tone(tone, now - tone.start_ticks, Sounding::still);
    }
    // A tone_ended() that comes later then finds no match and leaves the completed line alone.
    sounding_.clear();
    flush_ready_lines();
    out_.flush();
}

} // namespace frontend
