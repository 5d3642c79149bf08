#pragma once
// The display adapter: its CRT controller behind the index and data ports, the input status
// port, the CGA mode and colour select registers, the attribute controller's blink bit, the
// character generator and the beam, and the text picture that all of them make of video memory.
// Video memory itself is plain emulated memory at B000h or B800h (A000h in EGA and VGA
// graphics modes), written by programs and the BIOS directly.
//
// Ports, with the controller at 3B4h (monochrome) or 3D4h (colour):
//   3x4h/3x5h  CRT controller index and data      all adapters
//   3x8h       mode control (write)                MDA (3B8h), CGA and MCGA (3D8h)
//   3D9h       colour select: border colour        colour adapters (on the EGA and VGA the
//                                                  border is all that it sets)
//   3xAh       input status (read)                 all adapters
// The EGA and VGA answer at 3B4h or at 3D4h as the mode asks, and the other set reads FFh.
#include "pc/board/board.hpp"
#include "pc/video/adapter_traits.hpp"
#include "pc/video/character_generator.hpp"
#include "pc/video/crt_controller.hpp"
#include "pc/video/raster_timing.hpp"
#include "pc/video/text_screen.hpp"
#include "pc/video/video_ports.hpp"

#include <vector>

namespace pc {

// Where the adapter decodes its memory in the address space; bytes is a power of two.
struct MemoryWindow {
    std::uint16_t segment;
    std::uint32_t bytes;
};

// What a mode set loads into the hardware.
struct DisplaySetup {
    RasterTiming timing;
    CellGeometry cells;
    MemoryWindow memory;
    bool graphics;
    bool monochrome_addressing; // controller at 3B4h; heeded by the EGA and VGA
    std::uint8_t mode_control;  // the CGA mode register, on the adapters that have it
};

// The displayed text page, for whatever draws into it from outside the BIOS (the mouse
// driver's text pointer).
struct TextGeometry {
    int rows;
    int columns;
    std::uint16_t segment;
    std::uint16_t page_offset; // of the displayed page within the segment
    bool text_mode;
};

class VideoAdapter final : public IoDevice {
  public:
    explicit VideoAdapter(Board& board);
    ~VideoAdapter() override;
    VideoAdapter(const VideoAdapter&) = delete;
    VideoAdapter& operator=(const VideoAdapter&) = delete;

    const AdapterTraits& traits() const { return traits_; }

    // What the BIOS programs.
    void load(const DisplaySetup& setup);
    CrtController& crtc() { return crtc_; }
    const CrtController& crtc() const { return crtc_; }
    CharacterGenerator& character_generator() { return fonts_; }
    const CharacterGenerator& character_generator() const { return fonts_; }
    // As port 3x8h; nothing on adapters without the register.
    void write_mode_control(std::uint8_t value);
    // The attribute controller's mode control bit 3 (EGA, VGA).
    void set_attribute_blink(bool blink);
    void set_border_colour(std::uint8_t colour) { border_colour_ = colour & border_colour_mask; }

    std::uint16_t crtc_port() const { return crtc_port_; }
    const MemoryWindow& memory_window() const { return memory_; }
    const RasterTiming& timing() const { return beam_.timing(); }
    bool graphics() const;
    bool blink_enabled() const;
    bool display_enabled() const;
    std::uint8_t input_status() { return beam_.input_status(); }
    std::uint64_t frame() const { return beam_.frame(); }

    // The displayed page.
    TextGeometry text_geometry() const;
    TextCell cell(int row, int column) const;
    void set_cell(int row, int column, TextCell cell);
    TextScreen snapshot() const;
    // The same into a screen whose cell storage is reused: cheap enough for every key look.
    void snapshot(TextScreen& screen) const;

    std::uint8_t read_port(std::uint16_t port) override;
    void write_port(std::uint16_t port, std::uint8_t value) override;
    SteadyRead read_steady(std::uint16_t port) override;

  private:
    void attach_ports();
    void attach(std::uint16_t port);
    // The input status port, whose bits hold between the raster's edges.
    void attach_status(std::uint16_t port);
    bool answers_at(std::uint16_t port) const;
    std::uint32_t page_offset() const;
    std::uint32_t cell_address(std::uint32_t page_offset, std::uint32_t cell) const;
    void read_cells(TextScreen& screen) const;
    void place_cursor(TextScreen& screen) const;

    Board& board_;
    AdapterTraits traits_;
    CrtController crtc_;
    CharacterGenerator fonts_;
    RasterBeam beam_;
    MemoryWindow memory_;
    std::uint16_t crtc_port_;
    std::vector<std::uint16_t> attached_ports_;
    std::uint8_t mode_control_ = 0;
    bool attribute_graphics_ = false;
    bool attribute_blink_ = true;
    std::uint8_t border_colour_ = 0;
};

} // namespace pc
