#include "pc/video/raster_timing.hpp"

#include "pc/video/video_ports.hpp"

namespace pc {

RasterBeam::RasterBeam(const Clock& clock, const RasterTiming& timing) : clock_(clock) {
    start(timing);
}

void RasterBeam::start(const RasterTiming& timing) {
    if (line_units_ != 0) {
        frames_before_timing_ = frame() + 1;
    }
    timing_ = timing;
    line_units_ = std::uint64_t(timing.dots_per_line) * clock_.cpu_hz();
    displayed_units_ = std::uint64_t(timing.displayed_dots) * clock_.cpu_hz();
    line_start_ = now_in_units();
    timing_start_ = line_start_;
    line_ = 0;
}

std::uint64_t RasterBeam::frame() const {
    const Wide frame_units = Wide(line_units_) * timing_.lines_per_frame;
    return frames_before_timing_ + std::uint64_t((now_in_units() - timing_start_) / frame_units);
}

std::uint64_t RasterBeam::into_current_line() {
    const Wide now = now_in_units();
    // Programs poll this port in tight loops: most reads fall in the line of the last one.
    if (now - line_start_ >= line_units_) {
        move_to_line_of(now);
    }
    return std::uint64_t(now - line_start_);
}

std::uint64_t RasterBeam::status_steady_before() {
    const std::uint64_t into_line = into_current_line();
    const std::uint64_t boundary = into_line < displayed_units_ ? displayed_units_ : line_units_;
    // The boundary lies less than a line ahead: the cycles to it fit a narrow division.
    const std::uint64_t units_ahead = boundary - into_line;
    return clock_.now() + (units_ahead + timing_.dot_clock_hz - 1) / timing_.dot_clock_hz;
}

std::uint8_t RasterBeam::input_status() {
    const std::uint64_t into_line = into_current_line();
    const bool vertical_blank = line_ >= timing_.displayed_lines;
    const bool horizontal_blank = into_line >= displayed_units_;
    const bool retrace = line_ - timing_.vertical_retrace_start < timing_.vertical_retrace_lines;
    std::uint8_t status = 0;
    if (vertical_blank || horizontal_blank) {
        status |= input_status_bit::display_inactive;
    }
    if (retrace) {
        status |= input_status_bit::vertical_retrace;
    }
    return status;
}

void RasterBeam::move_to_line_of(Wide now) {
    // A poll mostly lands in the very next line: step to it without a wide division.
    if (now - line_start_ < 2 * Wide(line_units_)) {
        line_start_ += line_units_;
        line_ = line_ + 1 == timing_.lines_per_frame ? 0 : line_ + 1;
        return;
    }
    const Wide lines = (now - line_start_) / line_units_;
    line_start_ += lines * line_units_;
    line_ = std::uint32_t((line_ + lines % timing_.lines_per_frame) % timing_.lines_per_frame);
}

} // namespace pc
