// The input status port follows emulated time at each adapter's line and frame rate.
#include "video_machine.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace pc::test {
namespace {

struct Edges {
    long display_inactive = 0; // bit 0 rising: one per displayed line
    long vertical_retrace = 0; // bit 3 rising: one per frame
    bool retrace_outside_blanking = false;
};

// Polls the status port every few cycles, far more often than any line changes.
Edges count_edges(VideoMachine& machine, std::uint16_t status_port, double seconds) {
    constexpr std::uint64_t poll_cycles = 20;
    const std::uint64_t end = machine.clock.now() + machine.clock.cycles_for_seconds(seconds);
    Edges edges;
    std::uint8_t previous = machine.ports.read(status_port);
    while (machine.clock.now() < end) {
        machine.clock.advance(poll_cycles);
        const std::uint8_t status = machine.ports.read(status_port);
        const auto rose = [&](std::uint8_t bit) {
            return (status & bit) != 0 && (previous & bit) == 0;
        };
        edges.display_inactive += rose(0x01);
        edges.vertical_retrace += rose(0x08);
        if ((status & 0x08) != 0 && (status & 0x01) == 0) {
            edges.retrace_outside_blanking = true;
        }
        previous = status;
    }
    return edges;
}

struct TimingCase {
    const char* name;
    Adapter adapter;
    bool monochrome;
    double frame_hz;
    int displayed_lines;
};

TEST(VideoTiming, StatusBitsFollowTheLineAndFrameRateOfEachAdapter) {
    const TimingCase cases[] = {
        {"CGA, 15.7 kHz", Adapter::cga, false, 59.92, 200},
        {"MDA, 18.4 kHz", Adapter::mda, false, 49.82, 350},
        {"EGA, 21.8 kHz", Adapter::ega, false, 60.03, 350},
        {"VGA, 31.5 kHz", Adapter::vga, false, 70.09, 400},
        {"MCGA, 31.5 kHz", Adapter::mcga, false, 70.09, 400},
    };
    for (const TimingCase& test : cases) {
        SCOPED_TRACE(test.name);
        VideoMachine machine(display_config(test.adapter, test.monochrome));
        const std::uint16_t status_port = std::uint16_t(machine.data16(bda::crtc_port) + 6);
        constexpr double seconds = 1.0;
        const Edges edges = count_edges(machine, status_port, seconds);
        EXPECT_NEAR(double(edges.vertical_retrace), test.frame_hz * seconds, 1.0);
        EXPECT_NEAR(double(edges.display_inactive), test.frame_hz * seconds * test.displayed_lines,
                    test.displayed_lines);
        EXPECT_FALSE(edges.retrace_outside_blanking);
    }
}

TEST(VideoTiming, TheStatusDependsOnTheClockAloneAndNotOnHowOftenItIsRead) {
    VideoMachine polled(display_config(Adapter::vga));
    VideoMachine skipped(display_config(Adapter::vga));
    // Frames and lines later, at points spread over the raster, both read the same bits.
    for (const std::uint64_t cycles : {37ull, 1'000ull, 99'999ull, 470'000ull, 33'000'000ull}) {
        while (polled.clock.now() + 7 < cycles) {
            polled.clock.advance(7);
            polled.ports.read(0x3DA);
        }
        polled.clock.advance(cycles - polled.clock.now());
        skipped.clock.advance(cycles - skipped.clock.now());
        EXPECT_EQ(polled.ports.read(0x3DA), skipped.ports.read(0x3DA)) << cycles;
    }
}

// Where the beam is, worked out from scratch at each cycle: the line since the raster began, and
// whether the line's displayed part is over.
struct BeamPlace {
    std::uint64_t line = 0;
    bool blanking = false;
    friend bool operator==(const BeamPlace&, const BeamPlace&) = default;
};

BeamPlace place_at(const RasterTiming& timing, std::uint64_t cpu_hz, std::uint64_t cycle) {
    const WideUnsigned units = WideUnsigned(cycle) * timing.dot_clock_hz;
    const WideUnsigned line_units = WideUnsigned(timing.dots_per_line) * cpu_hz;
    return {std::uint64_t(units / line_units),
            units % line_units >= WideUnsigned(timing.displayed_dots) * cpu_hz};
}

std::uint8_t status_at(const RasterTiming& timing, const BeamPlace& place) {
    const std::uint64_t line_of_frame = place.line % timing.lines_per_frame;
    const bool vertical_blank = line_of_frame >= timing.displayed_lines;
    const bool retrace = line_of_frame >= timing.vertical_retrace_start &&
                         line_of_frame < timing.vertical_retrace_start +
                                             std::uint64_t(timing.vertical_retrace_lines);
    return std::uint8_t((vertical_blank || place.blanking ? 0x01 : 0) | (retrace ? 0x08 : 0));
}

TEST(VideoTiming, TheBeamAgreesWithTheRasterWorkedOutFromScratchAtEveryStep) {
    const RasterTiming timings[] = {raster::cga_640x200, raster::mda_720x350, raster::ega_640x350,
                                    raster::vga_720x400, raster::vga_640x480};
    // Clock rates that share few factors with the dot clocks, so the line edges fall between
    // cycles; steps that land on every part of a line, and jumps over many lines and frames.
    const std::uint64_t cpu_rates[] = {4'772'727, 25'000'000, 33'000'000, 99'999'989};
    const std::uint64_t steps[] = {1, 3, 7, 61, 997, 12'345, 1'234'567, 5, 2};
    for (const RasterTiming& timing : timings) {
        for (const std::uint64_t cpu_hz : cpu_rates) {
            SCOPED_TRACE(::testing::Message() << timing.dot_clock_hz << " dots/s, " << cpu_hz
                                              << " Hz, " << timing.lines_per_frame << " lines");
            Clock clock(cpu_hz);
            RasterBeam beam(clock, timing);
            for (int read = 0; read < 20'000; ++read) {
                clock.advance(steps[read % std::size(steps)] + std::uint64_t(read % 5));
                const std::uint64_t now = clock.now();
                const BeamPlace place = place_at(timing, cpu_hz, now);
                ASSERT_EQ(beam.input_status(), status_at(timing, place)) << "cycle " << now;
                const std::uint64_t edge = beam.status_steady_before();
                ASSERT_GT(edge, now);
                ASSERT_EQ(place_at(timing, cpu_hz, edge - 1), place) << "cycle " << now;
                ASSERT_NE(place_at(timing, cpu_hz, edge), place) << "cycle " << now;
            }
        }
    }
}

} // namespace
} // namespace pc::test
