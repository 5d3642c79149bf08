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

} // namespace
} // namespace pc::test
