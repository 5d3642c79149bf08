/*
 * Derives the beam's scan line and the status bits from the processor clock. begin() sets the
 * spans and the first line, follow_beam() moves the line state forward only when a poll finds the
 * status expired, and enter_line() must follow each change of line_start_ and line_. frame()
 * divides the time since timing_start_ instead, so it does not depend on polling.
 */
#include "pc/video/raster_timing.hpp"

#include "pc/video/video_ports.hpp"

namespace pc {

RasterBeam::RasterBeam(const Clock& clock, const RasterTiming& timing) : clock_(clock) {
    begin(timing);
}

void RasterBeam::start(const RasterTiming& timing) {
    // Must be read before begin() replaces the timing and its start; the 1 moves past the frame
    // cut short.
    frames_before_timing_ = frame() + 1;
    begin(timing);
}

void RasterBeam::begin(const RasterTiming& timing) {
    timing_ = timing;
    line_span_ = moment_of_units(Wide(timing.dots_per_line) * clock_.cpu_hz());
    displayed_span_ = moment_of_units(Wide(timing.displayed_dots) * clock_.cpu_hz());
    timing_start_ = clock_.now();
    line_start_ = Moment{timing_start_, 0};
    line_ = 0;
    enter_line();
    // Zero makes the next read recompute the status, whatever the clock says.
    status_until_ = 0;
}

std::uint64_t RasterBeam::frame() const {
    const Wide frame_units = units_of(line_span_) * timing_.lines_per_frame;
    const Wide since_timing = Wide(clock_.now() - timing_start_) * timing_.dot_clock_hz;
    return frames_before_timing_ + std::uint64_t(since_timing / frame_units);
}

RasterBeam::Moment RasterBeam::moment_of_units(Wide units) const {
    return Moment{std::uint64_t(units / timing_.dot_clock_hz),
                  std::uint64_t(units % timing_.dot_clock_hz)};
}

RasterBeam::Wide RasterBeam::units_of(Moment moment) const {
    return Wide(moment.cycles) * timing_.dot_clock_hz + moment.units;
}

RasterBeam::Moment RasterBeam::later_by(Moment from, Moment span) const {
    Moment later{from.cycles + span.cycles, from.units + span.units};
    // Both unit parts are below dot_clock_hz, so one carry is enough.
    if (later.units >= timing_.dot_clock_hz) {
        later.units -= timing_.dot_clock_hz;
        ++later.cycles;
    }
    return later;
}

void RasterBeam::follow_beam() {
    const std::uint64_t now = clock_.now();
    if (now >= line_until_) {
        move_to_line_of(now);
    }
    const bool horizontal_blank = now >= displayed_until_;
    status_ = horizontal_blank ? std::uint8_t(vertical_status_ | input_status_bit::display_inactive)
                               : vertical_status_;
    status_until_ = horizontal_blank ? line_until_ : displayed_until_;
}

void RasterBeam::move_to_line_of(std::uint64_t now) {
    // A poll mostly lands in the very next line.
    line_start_ = later_by(line_start_, line_span_);
    line_ = line_ + 1 == timing_.lines_per_frame ? 0 : line_ + 1;
    enter_line();
    if (now >= line_until_) {
        jump_to_line_of(now);
    }
}

void RasterBeam::jump_to_line_of(std::uint64_t now) {
    const Wide line_units = units_of(line_span_);
    const Wide start = units_of(line_start_);
    const Wide lines = (Wide(now) * timing_.dot_clock_hz - start) / line_units;
    line_start_ = moment_of_units(start + lines * line_units);
    line_ = std::uint32_t((line_ + lines % timing_.lines_per_frame) % timing_.lines_per_frame);
    enter_line();
}

void RasterBeam::enter_line() {
    displayed_until_ = first_cycle_from(later_by(line_start_, displayed_span_));
    line_until_ = first_cycle_from(later_by(line_start_, line_span_));
    const bool vertical_blank = line_ >= timing_.displayed_lines;
    const bool retrace = line_ - timing_.vertical_retrace_start < timing_.vertical_retrace_lines;
    vertical_status_ = std::uint8_t((vertical_blank ? input_status_bit::display_inactive : 0) |
                                    (retrace ? input_status_bit::vertical_retrace : 0));
}

} // namespace pc
