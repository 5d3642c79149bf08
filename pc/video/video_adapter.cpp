/*
 * Turns port accesses and mode set-ups into the state of one display adapter, and derives the text
 * picture from that state and the board's memory. The constructor attaches the ports and the
 * destructor detaches them; a port access first has to match the group of crtc_port_ and then goes
 * to the CRT controller, the beam or a register kept here. load replaces timing, geometry, memory
 * window and mode bits together. Cells are not cached: snapshot, cell and set_cell work on
 * emulated memory, at addresses taken from the controller's current start address. The offset
 * masks rely on a window size that is a power of two.
 */
#include "pc/video/video_adapter.hpp"

#include "pc/core/memory_map.hpp"

#include <algorithm>
#include <span>
#include <type_traits>

namespace pc {

namespace {

// The adapters decode 3B0h-3BFh or 3D0h-3DFh.
constexpr std::uint16_t port_group_mask = 0x3F0;
// The controller's start address counts cells while memory counts bytes; this factor converts
// between them.
constexpr std::uint32_t bytes_per_cell = 2;
constexpr std::uint32_t paragraph_bytes = 16;
// Black on black, unlike the default TextCell, so a position without text shows nothing.
constexpr TextCell blank_cell{' ', 0x00};

std::uint16_t initial_crtc_port(const AdapterTraits& traits) {
    return traits.starts_in_monochrome_mode ? video_port::monochrome_crtc_index
                                            : video_port::colour_crtc_index;
}

MemoryWindow initial_memory(const AdapterTraits& traits) {
    return {traits.starts_in_monochrome_mode ? memory_map::monochrome_video_segment
                                             : memory_map::colour_video_segment,
            traits.text_memory_bytes};
}

// Until the BIOS sets its first mode.
RasterTiming initial_timing(const AdapterTraits& traits) {
    return traits.starts_in_monochrome_mode ? raster::mda_720x350 : raster::cga_640x200;
}

} // namespace

// Members are initialised in the order of their declaration. traits_ has to stay declared ahead of
// the controller, fonts, beam, window and port, whose initialisers read it.
VideoAdapter::VideoAdapter(Board& board)
    : board_(board), traits_(adapter_traits(board.config)),
      crtc_(traits_.crtc_family, traits_.reads_every_crtc_register),
      fonts_(traits_.character_blocks, traits_.block_select_mask),
      beam_(board.clock, initial_timing(traits_)), memory_(initial_memory(traits_)),
      crtc_port_(initial_crtc_port(traits_)) {
    if (traits_.character_blocks == 0) {
        // The character ROM of the MDA (9 x 14 cells) or the CGA (8 x 8).
        fonts_.load_rom_font(0, traits_.starts_in_monochrome_mode ? RomFont::font_8x14
                                                                  : RomFont::font_8x8);
    }
    attach_ports();
}

// The bus was handed a reference to this object for each port, so the ports have to be released
// before it goes.
VideoAdapter::~VideoAdapter() {
    for (const std::uint16_t port : attached_ports_) {
        board_.ports.detach(port);
    }
}

// Records the port as well, since the destructor detaches just what is listed in attached_ports_.
void VideoAdapter::attach(std::uint16_t port) {
    board_.ports.attach(port, *this);
    attached_ports_.push_back(port);
}

// Reads of a port attached this way can be answered by read_steady, which adds how long the value
// holds.
void VideoAdapter::attach_status(std::uint16_t port) {
    board_.ports.attach_steady(port, *this);
    attached_ports_.push_back(port);
}

// An adapter that follows the mode's I/O address takes both groups at once, because load may move
// crtc_port_ from one to the other without attaching again; answers_at keeps the idle group
// silent. Other adapters get exactly one group.
void VideoAdapter::attach_ports() {
    const bool monochrome_ports =
        traits_.starts_in_monochrome_mode || traits_.follows_mode_io_address;
    const bool colour_ports = !traits_.starts_in_monochrome_mode || traits_.follows_mode_io_address;
    const auto attach_group = [this](std::uint16_t base, bool colour) {
        attach(base);
        attach(std::uint16_t(base + video_port::crtc_data_offset));
        attach_status(std::uint16_t(base + video_port::input_status_offset));
        if (traits_.cga_mode_registers) {
            attach(std::uint16_t(base + video_port::mode_control_offset));
        }
        // The colour select register exists in the colour group only, so 3B9h is left unattached.
        if (colour) {
            attach(std::uint16_t(base + video_port::colour_select_offset));
        }
    };
    if (monochrome_ports) {
        attach_group(video_port::monochrome_crtc_index, false);
    }
    if (colour_ports) {
        attach_group(video_port::colour_crtc_index, true);
    }
}

// Compares port groups: with the controller at 3D4h, port 3DAh masks to 3D0h and matches, while
// 3BAh masks to 3B0h and does not.
bool VideoAdapter::answers_at(std::uint16_t port) const {
    return (port & port_group_mask) == (crtc_port_ & port_group_mask);
}

std::uint8_t VideoAdapter::read_port(std::uint16_t port) {
    // A port above the decoded range selects the same register as its remainder.
    port %= PortBus::decoded_ports;
    if (!answers_at(port)) {
        return PortBus::open_bus;
    }
    // The difference is a signed int, so a port of the group below the controller, such as 3D0h
    // with the controller at 3D4h, gives -4 and falls to the default.
    switch (port - crtc_port_) {
    case 0: return crtc_.index();
    case video_port::crtc_data_offset: return crtc_.read_data();
    case video_port::input_status_offset: return input_status();
    default: return PortBus::open_bus; // the mode and colour registers are write-only
    }
}

SteadyRead VideoAdapter::read_steady(std::uint16_t port) {
    port %= PortBus::decoded_ports;
    // Only the input status has a computed limit; other ports are read in the ordinary way and
    // returned with a limit of 0.
    if (!answers_at(port) || port - crtc_port_ != video_port::input_status_offset) {
        return {read_port(port), 0};
    }
    const std::uint8_t status = beam_.input_status();
    return {status, beam_.status_steady_before()};
}

void VideoAdapter::write_port(std::uint16_t port, std::uint8_t value) {
    port %= PortBus::decoded_ports;
    // Writes to the idle group are dropped, so they cannot disturb the controller that is in use.
    if (!answers_at(port)) {
        return;
    }
    switch (port - crtc_port_) {
    case 0: crtc_.select(value); break;
    case video_port::crtc_data_offset: crtc_.write_data(value); break;
    case video_port::mode_control_offset: write_mode_control(value); break;
    case video_port::colour_select_offset: set_border_colour(value); break;
    default: break;
    }
}

// Takes over a whole mode at once. The BIOS copies crtc_port() to its data area after this call,
// so the port has to be settled here.
void VideoAdapter::load(const DisplaySetup& setup) {
    if (traits_.follows_mode_io_address) {
        crtc_port_ = setup.monochrome_addressing ? video_port::monochrome_crtc_index
                                                 : video_port::colour_crtc_index;
    }
    memory_ = setup.memory;
    crtc_.load_geometry(setup.cells);
    beam_.start(setup.timing);
    // Both sources of the graphics and blink state are set, and the accessors pick the one that
    // the adapter has. Text modes start with blinking on, graphics modes with it off.
    attribute_graphics_ = setup.graphics;
    attribute_blink_ = !setup.graphics;
    write_mode_control(setup.mode_control);
    border_colour_ = 0;
}

void VideoAdapter::write_mode_control(std::uint8_t value) {
    if (traits_.cga_mode_registers) {
        mode_control_ = value;
    }
}

void VideoAdapter::set_attribute_blink(bool blink) {
    attribute_blink_ = blink;
}

// With a CGA-style mode register its current bit decides, so a program's write to the port changes
// the answer at once, without a load.
bool VideoAdapter::graphics() const {
    return traits_.cga_mode_registers ? (mode_control_ & mode_control_bit::graphics) != 0
                                      : attribute_graphics_;
}

bool VideoAdapter::blink_enabled() const {
    return traits_.cga_mode_registers ? (mode_control_ & mode_control_bit::blink) != 0
                                      : attribute_blink_;
}

// An adapter without the mode register has no enable bit here and counts as displaying.
bool VideoAdapter::display_enabled() const {
    return !traits_.cga_mode_registers || (mode_control_ & mode_control_bit::video_enabled) != 0;
}

// Byte offset of the displayed page, wrapped to the window. In a 16 KB window a start address of
// 0800h gives 1000h, and 2000h wraps to 0.
std::uint32_t VideoAdapter::page_offset() const {
    return (std::uint32_t(crtc_.start_address()) * bytes_per_cell) & (memory_.bytes - 1);
}

// Wraps again after adding the cell, as a page may run over the end of the window: from page
// offset 3FFEh in 16 KB, cell 1 lies at offset 0.
std::uint32_t VideoAdapter::cell_address(std::uint32_t page_offset, std::uint32_t cell) const {
    const std::uint32_t offset = (page_offset + cell * bytes_per_cell) & (memory_.bytes - 1);
    return std::uint32_t(memory_.segment) * paragraph_bytes + offset;
}

TextGeometry VideoAdapter::text_geometry() const {
    return {crtc_.rows(), crtc_.columns(), memory_.segment, std::uint16_t(page_offset()),
            !graphics()};
}

// A position off the page yields the blank cell. The mode is not checked, so in a graphics mode
// the bytes are returned as they lie.
TextCell VideoAdapter::cell(int row, int column) const {
    const int columns = crtc_.columns();
    if (row < 0 || column < 0 || row >= crtc_.rows() || column >= columns) {
        return blank_cell;
    }
    // Row 2, column 5 of an 80-column page is cell 165, 330 bytes into the page.
    const std::uint32_t address =
        cell_address(page_offset(), std::uint32_t(row * columns + column));
    // Cell offsets are even, so the attribute byte at address + 1 still lies inside the window.
    return {board_.memory.read8(address), board_.memory.read8(address + 1)};
}

// Writes to emulated memory as a program would, so the next snapshot shows the change; positions
// off the page are ignored.
void VideoAdapter::set_cell(int row, int column, TextCell cell) {
    const int columns = crtc_.columns();
    if (row < 0 || column < 0 || row >= crtc_.rows() || column >= columns) {
        return;
    }
    const std::uint32_t address =
        cell_address(page_offset(), std::uint32_t(row * columns + column));
    board_.memory.write8(address, cell.character);
    board_.memory.write8(address + 1, cell.attribute);
}

TextScreen VideoAdapter::snapshot() const {
    TextScreen screen;
    snapshot(screen);
    return screen;
}

// Sets each field, so nothing of a reused screen's former picture remains. Size and text_mode come
// first because read_cells and place_cursor depend on them.
void VideoAdapter::snapshot(TextScreen& screen) const {
    screen.rows = crtc_.rows();
    screen.columns = crtc_.columns();
    screen.text_mode = !graphics();
    screen.cells.resize(std::size_t(screen.rows) * std::size_t(screen.columns));
    if (screen.text_mode) {
        read_cells(screen);
    } else {
        std::fill(screen.cells.begin(), screen.cells.end(), blank_cell);
    }
    place_cursor(screen);
    screen.blink_enabled = blink_enabled();
    screen.monochrome = traits_.monochrome_display;
    screen.border_colour = border_colour_;
    screen.display_enabled = display_enabled();
}

void VideoAdapter::read_cells(TextScreen& screen) const {
    // A cell lies in video memory as in a TextCell, character then attribute, so the page is
    // copied in runs: up to the end of the memory window, then on from its start.
    static_assert(sizeof(TextCell) == bytes_per_cell && std::is_trivially_copyable_v<TextCell>);
    auto bytes = std::span(reinterpret_cast<std::uint8_t*>(screen.cells.data()),
                           screen.cells.size() * bytes_per_cell);
    std::uint32_t offset = page_offset();
    // The offset starts below the window size, so each run makes progress. An 80 x 25 page of 4000
    // bytes at 3800h in a 16 KB window takes 2048 bytes up to the end and 1952 from offset 0.
    while (!bytes.empty()) {
        const std::size_t run = std::min<std::size_t>(bytes.size(), memory_.bytes - offset);
        board_.memory.read_block(FarPtr{memory_.segment, std::uint16_t(offset)}, bytes.first(run));
        bytes = bytes.subspan(run);
        offset = 0;
    }
}

void VideoAdapter::place_cursor(TextScreen& screen) const {
    // The cursor location counts cells from the start of video memory, not of the page.
    const std::uint32_t window_cells = memory_.bytes / bytes_per_cell;
    // The unsigned difference may wrap, and the mask brings it back into the window. With 8192
    // cells, start 8000 and cursor 100 it gives 292, which is row 3, column 52 at 80 columns.
    const std::uint32_t into_page =
        (std::uint32_t(crtc_.cursor_location()) - crtc_.start_address()) & (window_cells - 1);
    const bool on_page = screen.columns > 0 && into_page < screen.cells.size();
    // At least 1, so that a controller programmed to zero columns does not cause a division by
    // zero.
    const auto columns = std::uint32_t(std::max(screen.columns, 1));
    // For a cursor off the page these can name a row past the last one; cursor_visible is then
    // false.
    screen.cursor_row = int(into_page / columns);
    screen.cursor_column = int(into_page % columns);
    screen.cursor_visible = screen.text_mode && on_page && crtc_.cursor_shown();
}

} // namespace pc
