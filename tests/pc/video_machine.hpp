/*
 * Builds a small machine around one display adapter and lets a test work on it from two sides.
 * Mode sets, cursor moves and text output go through video(), which loads the registers, raises
 * the interrupt and returns what the BIOS left in them. The memory helpers bypass the BIOS and
 * reach its data area and the text buffer directly, so a test can check one side against the
 * other.
 */
#pragma once
// A machine of the core, the real port bus and the display alone: the adapter and its BIOS as
// they come up at power-on, reached through interrupt 10h and the ports.
#include "core_board.hpp"
#include "pc/board/board.hpp"
#include "pc/core/bios_data_area.hpp"
#include "pc/video/video_adapter.hpp"
#include "pc/video/video_bios.hpp"

#include <cstdint>
#include <string_view>

namespace pc::test {

inline MachineConfig display_config(Adapter adapter, bool monochrome = false) {
    MachineConfig config;
    config.adapter = adapter;
    config.monochrome = monochrome;
    return config;
}

struct VideoMachine : pc::testing::CoreBoard {
    explicit VideoMachine(const MachineConfig& machine_config)
        : CoreBoard(machine_config, machine_config.processor,
                    std::uint64_t(machine_config.mhz) * 1'000'000),
          adapter(board), bios(board, adapter) {}

    Registers video(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                    std::uint16_t dx = 0) {
        Registers registers = pc::testing::registers_of(ax, bx, cx, dx);
        cpu.interrupt(video_interrupt, registers);
        return registers;
    }
    // The mode number fills AL and leaves AH zero, the function that sets a mode; bit 7 passes
    // through.
    void set_mode(std::uint8_t mode) { video(mode); }
    void set_cursor(std::uint8_t row, std::uint8_t column, std::uint8_t page = 0) {
        video(0x0200, std::uint16_t(page << 8), 0, std::uint16_t(row << 8 | column));
    }
    void teletype(std::string_view text) {
        for (const char character : text) {
            // The cast keeps a negative char from spreading its sign bits into AH and changing the
            // function.
            video(std::uint16_t(0x0E00 | std::uint8_t(character)));
        }
    }

    std::uint8_t data8(std::uint16_t offset) const { return memory.read8(FarPtr{0x40, offset}); }
    std::uint16_t data16(std::uint16_t offset) const { return memory.read16(FarPtr{0x40, offset}); }
    TextCell cell_at(std::uint16_t segment, int row, int column, int columns = 80) const {
        // Two bytes a cell, character then attribute: row 24, column 79 of 80 lies at (1920 + 79)
        // × 2 = 3998.
        const FarPtr at{segment, std::uint16_t((row * columns + column) * 2)};
        return {memory.read8(at), memory.read8(at.plus(1))};
    }
    void put_text(std::uint16_t segment, int row, int column, std::string_view text,
                  std::uint8_t attribute = 0x07, int columns = 80) {
        for (const char character : text) {
            const FarPtr at{segment, std::uint16_t((row * columns + column++) * 2)};
            memory.write8(at, std::uint8_t(character));
            memory.write8(at.plus(1), attribute);
        }
    }
    // Must stay declared before bios, which is constructed with it: members are built in order of
    // declaration.
    VideoAdapter adapter;
    VideoBios bios;
};

inline constexpr std::uint16_t colour_text = 0xB800;
inline constexpr std::uint16_t monochrome_text = 0xB000;

} // namespace pc::test
