#pragma once
// The raster that the CRT controller scans, and where its beam is at a moment of emulated time.
// The input status register (3BAh, 3DAh) shows it: bit 0 while the display is blanked (the
// horizontal retrace of every line and the whole vertical blanking interval), bit 3 during the
// vertical retrace. The beam's position is worked out from the machine's clock on each read;
// nothing is scheduled.
//
// The rasters, from the dot clocks and totals of the IBM adapters (line rate, frame rate):
//   CGA, and EGA in 200-line modes     14.318 MHz,  912 dots, 262 lines: 15.70 kHz, 59.9 Hz
//   MDA, and EGA on a monochrome display 16.257 MHz, 882 dots, 370 lines: 18.43 kHz, 49.8 Hz
//   EGA 350 lines (enhanced colour display) 16.257 MHz, 744 dots, 364 lines: 21.85 kHz, 60.0 Hz
//   VGA 720 x 400 and 720 x 350 text    28.322 MHz,  900 dots, 449 lines: 31.47 kHz, 70.1 Hz
//   VGA and MCGA 640 x 400 (200-line modes doubled), 640 x 350
//                                       25.175 MHz,  800 dots, 449 lines: 31.47 kHz, 70.1 Hz
//   VGA and MCGA 640 x 480              25.175 MHz,  800 dots, 525 lines: 31.47 kHz, 59.9 Hz
// The MC6845 pulses vertical sync for 16 lines; the EGA's and VGA's come from their modes'
// retrace registers. (On a real MDA bit 3 is the video signal; it shows the vertical retrace
// here so that a loop waiting for it ends as on the other adapters.)
#include "pc/core/clock.hpp"

#include <cstdint>

namespace pc {

struct RasterTiming {
    std::uint32_t dot_clock_hz;
    std::uint16_t dots_per_line;
    std::uint16_t displayed_dots;
    std::uint16_t lines_per_frame;
    std::uint16_t displayed_lines;
    std::uint16_t vertical_retrace_start; // line of the frame
    std::uint16_t vertical_retrace_lines;

    friend constexpr bool operator==(const RasterTiming&, const RasterTiming&) = default;
};

namespace raster {
inline constexpr std::uint32_t cga_dot_clock = 14'318'180;
inline constexpr std::uint32_t mda_dot_clock = 16'257'000;
inline constexpr std::uint32_t vga_640_dot_clock = 25'175'000;
inline constexpr std::uint32_t vga_720_dot_clock = 28'322'000;

inline constexpr RasterTiming cga_640x200{cga_dot_clock, 912, 640, 262, 200, 224, 16};
inline constexpr RasterTiming mda_720x350{mda_dot_clock, 882, 720, 370, 350, 350, 16};
inline constexpr RasterTiming ega_640x350{mda_dot_clock, 744, 640, 364, 350, 350, 13};
inline constexpr RasterTiming vga_720x400{vga_720_dot_clock, 900, 720, 449, 400, 412, 2};
inline constexpr RasterTiming vga_720x350{vga_720_dot_clock, 900, 720, 449, 350, 387, 2};
inline constexpr RasterTiming vga_640x400{vga_640_dot_clock, 800, 640, 449, 400, 412, 2};
inline constexpr RasterTiming vga_640x350{vga_640_dot_clock, 800, 640, 449, 350, 387, 2};
inline constexpr RasterTiming vga_640x480{vga_640_dot_clock, 800, 640, 525, 480, 490, 2};
} // namespace raster

class RasterBeam {
  public:
    RasterBeam(const Clock& clock, const RasterTiming& timing);

    // The controller has been reprogrammed: a frame begins now.
    void start(const RasterTiming& timing);
    const RasterTiming& timing() const { return timing_; }
    // Bits 0 and 3 of the input status register at this moment. Programs poll the port in tight
    // loops: most reads fall before the next edge and cost one comparison.
    std::uint8_t input_status() {
        if (clock_.now() >= status_until_) {
            follow_beam();
        }
        return status_;
    }
    // Frames begun since power-on, as the adapter's frame counter has them: the cursor and
    // blinking characters take their phase from it. A reprogramming starts a new frame.
    std::uint64_t frame() const;
    // The first cycle at which those bits may change: the end of the displayed part of the
    // current line, or of the line.
    std::uint64_t status_steady_before() {
        if (clock_.now() >= status_until_) {
            follow_beam();
        }
        return status_until_;
    }

  private:
    __extension__ using Wide = unsigned __int128;

    // Time is counted in dots multiplied by the processor's clock rate, so that both clocks
    // meet in whole numbers: one processor cycle is dot_clock_hz units, one dot cpu_hz units.
    // A moment is kept as whole cycles and the units past them (fewer than dot_clock_hz), so
    // that the beam steps from line to line by additions alone.
    struct Moment {
        std::uint64_t cycles = 0;
        std::uint64_t units = 0;
    };
    Moment moment_of_units(Wide units) const;
    Wide units_of(Moment moment) const;
    Moment later_by(Moment from, Moment span) const;
    // The first cycle that begins at or after the moment.
    static std::uint64_t first_cycle_from(Moment moment) {
        return moment.cycles + (moment.units != 0 ? 1 : 0);
    }

    void begin(const RasterTiming& timing);
    // Brings the beam to the clock's cycle and works out the status bits and until when they
    // hold.
    void follow_beam();
    void move_to_line_of(std::uint64_t now);
    void jump_to_line_of(std::uint64_t now);
    void enter_line();

    const Clock& clock_;
    RasterTiming timing_;
    Moment line_span_;
    Moment displayed_span_;
    Moment line_start_;
    std::uint32_t line_ = 0; // of the frame
    std::uint8_t vertical_status_ = 0;
    std::uint64_t displayed_until_ = 0; // the line's first cycle of horizontal blanking
    std::uint64_t line_until_ = 0;      // the next line's first cycle
    std::uint8_t status_ = 0;
    std::uint64_t status_until_ = 0;
    std::uint64_t timing_start_ = 0; // cycle
    std::uint64_t frames_before_timing_ = 0;
};

} // namespace pc
