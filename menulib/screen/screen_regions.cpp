/*
 * Clears, scrolls, saves and restores rectangles of the text screen. CLS and SCROLL lend the
 * terminal an attribute and a fill character for one scroll_region call and then reset them.
 * SAVESCREEN and RESTSCREEN turn their coordinates into a clipped Region and copy two-byte cells,
 * a row at a time or, with the retrace setting on, one cell per retrace. Screen edges and row size
 * come from the shared VideoState, so results follow whatever that state holds at the time of the
 * call.
 */
#include "menulib/screen/screen_regions.hpp"

#include "runtime/runtime.hpp"

#include <algorithm>
#include <type_traits>

namespace menulib {

namespace {
constexpr std::size_t bytes_per_cell = 2;
constexpr std::uint8_t no_character = 0; // what an empty fill string gives
// A cell that a short source image lacks.
constexpr std::uint8_t blank_attribute = 0x07;

// Positions count from 1 as the call's argument access does. The fill character is last, so it
// counts only when all seven arguments are passed.
enum ScrollArgument : int { top = 1, left, bottom, right, lines, attribute, fill };
// SAVESCREEN's source and RESTSCREEN's image after the four coordinates.
constexpr int image_argument = 5;

constexpr std::array<host::NamedFunction<ScreenRegions>, 4> region_functions{{
    {"CLS", &ScreenRegions::cls, "[nAttr [, cChar]]", "fills the screen with cChar in nAttr"},
    {"SCROLL", &ScreenRegions::scroll, "[nTop, nLeft, nBottom, nRight, nLines, nAttr, cChar]",
     "scrolls a region by nLines, filling with cChar in nAttr"},
    {"SAVESCREEN", &ScreenRegions::savescreen, "[nTop, nLeft, nBottom, nRight [, cImage]]",
     "a screen region's characters and attributes, as a string"},
    {"RESTSCREEN", &ScreenRegions::restscreen, "[nTop, nLeft, nBottom, nRight,] cImage",
     "puts a saved screen region back"},
}};
static_assert(host::all_library_names(region_functions));

// Both edges belong to the region: columns 0 to 79 give 80. The right edge must not lie left of
// the left one, or the conversion to an unsigned size could give a huge number; region_of turns
// such regions away.
std::size_t width_of(Region region) {
    return std::size_t(region.right - region.left + 1);
}

std::size_t height_of(Region region) {
    return std::size_t(region.bottom - region.top + 1);
}

// The first byte of a character argument, as the raw access reads it: the terminating zero of
// an empty string, and 0 for what is not a string at all.
std::uint8_t first_byte(runtime::CallContext& call, int n) {
    const std::string text = call.text_argument(n);
    return text.empty() ? no_character : std::uint8_t(text.front());
}
} // namespace

void ScreenRegions::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the screen regions", *this, region_functions);
}

Region ScreenRegions::whole_screen() const {
    return {0, 0, video_.last_row, video_.last_column};
}

// scroll_region is passed only a region and a line count, so attribute and fill travel through the
// terminal state. The attribute returns to its saved value; the fill character returns to a space,
// whatever it was before.
template <typename Work>
void ScreenRegions::with_attribute_and_fill(std::uint8_t attribute, std::uint8_t fill,
                                            Work&& work) {
    TerminalState& state = terminal_.state();
    const std::uint8_t saved = state.attribute;
    state.attribute = attribute;
    state.fill_character = fill;
    work();
    state.attribute = saved;
    state.fill_character = space;
}

// Without arguments the screen is filled with spaces in the current attribute. The attribute given
// here lasts for this call only.
void ScreenRegions::cls(runtime::CallContext& call) {
    const int arguments = host::argument_count(call);
    std::uint8_t attribute = terminal_.state().attribute;
    // A negative number means the current attribute, so CLS(-1, "x") changes only the character. A
    // NIL reads as 0 and therefore selects attribute 0.
    if (arguments >= 1 && call._parni(1) >= 0) {
        attribute = std::uint8_t(call._parni(1));
    }
    const std::uint8_t fill = arguments >= 2 ? first_byte(call, 2) : space;
    with_attribute_and_fill(attribute, fill,
                            [this] { terminal_.screen().scroll_region(whole_screen(), 0); });
}

void ScreenRegions::scroll(runtime::CallContext& call) {
    // The working values are a member and still hold those of the last call, so they are reset
    // before the passed arguments overwrite them.
    scroll_ = ScrollValues{whole_screen(), 0, terminal_.state().attribute, space};
    const int arguments = host::argument_count(call);
    if (arguments >= ScrollArgument::fill) {
        scroll_.fill_character = first_byte(call, ScrollArgument::fill);
    }
    // Every argument passed counts, whatever its type: a NIL in the middle gives 0.
    const auto passed = [&](int n, auto& value) {
        // The cast cuts the number to the width of its target: -1 stays -1 in the line count but
        // becomes 65535 in an unsigned coordinate.
        if (arguments >= n) {
            value = std::remove_reference_t<decltype(value)>(call._parni(n));
        }
    };
    passed(ScrollArgument::top, scroll_.region.top);
    passed(ScrollArgument::left, scroll_.region.left);
    passed(ScrollArgument::bottom, scroll_.region.bottom);
    passed(ScrollArgument::right, scroll_.region.right);
    passed(ScrollArgument::lines, scroll_.lines);
    passed(ScrollArgument::attribute, scroll_.attribute);
    // Negative selects the current attribute here too; otherwise the low byte counts, so 0x170
    // gives 0x70.
    const std::uint8_t attribute =
        scroll_.attribute >= 0 ? std::uint8_t(scroll_.attribute) : terminal_.state().attribute;
    with_attribute_and_fill(attribute, scroll_.fill_character, [this] {
        terminal_.screen().scroll_region(scroll_.region, scroll_.lines);
    });
}

// With a last row of 24 and a last column of 79, arguments 5, 10, 99, 99 give rows 5 to 24 and
// columns 10 to 79.
std::optional<Region> ScreenRegions::region_of(runtime::CallContext& call) const {
    const int arguments = host::argument_count(call);
    if (arguments == 0) {
        return whole_screen();
    }
    // Unsigned: a negative top or left is cut to the last row or column, a negative bottom or
    // right reaches the edge. Coordinates not passed take the whole screen's edges.
    const auto coordinate = [&](int n, std::uint16_t edge) {
        return arguments >= n ? std::uint16_t(call._parni(n)) : edge;
    };
    // Top and left are cut before the test for an empty region, bottom and right after it. With a
    // last row of 24, rows 30 to 40 become row 24 alone, while rows 30 to 20 are empty because 20
    // is above 24. Since the top never exceeds the last row, cutting the bottom later cannot bring
    // it above the top.
    Region region{std::min(coordinate(1, 0), video_.last_row),
                  std::min(coordinate(2, 0), video_.last_column), coordinate(3, video_.last_row),
                  coordinate(4, video_.last_column)};
    if (region.bottom < region.top || region.right < region.left) {
        return std::nullopt;
    }
    region.bottom = std::min(region.bottom, video_.last_row);
    region.right = std::min(region.right, video_.last_column);
    return region;
}

// Waiting for the display first avoids starting in the tail of a retrace already under way.
// Interrupts stay off from the second wait to the end of the move, so that no handler uses up the
// short retrace. They are switched on afterwards whatever their state was before, so callers must
// not rely on them being off.
template <typename Move> void ScreenRegions::in_retrace(Move&& move) {
    VideoMemory& video_memory = terminal_.screen().video_memory();
    video_memory.wait_until_display_enabled();
    cpu_.cli();
    video_memory.wait_for_horizontal_retrace();
    move();
    cpu_.sti();
}

ScreenRegions::Cells ScreenRegions::cells_from_video(Region region) {
    VideoMemory& video_memory = terminal_.screen().video_memory();
    const std::size_t row_size = width_of(region) * bytes_per_cell;
    // A full screen of 80 by 25 takes 160 * 25 = 4000 bytes.
    Cells cells(row_size * height_of(region));
    for (std::size_t row = 0; row < height_of(region); ++row) {
        const guest::FarPtr from =
            video_memory.address_of(std::uint16_t(region.top + row), region.left);
        const std::span<std::uint8_t> into(cells.data() + row * row_size, row_size);
        if (!retrace()) {
            video_memory.read_row(from, into);
            continue;
        }
        // The index counts bytes: the character is at the even position and its attribute follows.
        for (std::size_t cell = 0; cell < into.size(); cell += bytes_per_cell) {
            const guest::FarPtr at = from.plus(std::uint16_t(cell));
            in_retrace([&] {
                into[cell] = cpu_.peek8(at.segment, at.offset);
                into[cell + 1] = cpu_.peek8(at.segment, std::uint16_t(at.offset + 1));
            });
        }
    }
    return cells;
}

// The image is a whole screen, not just the region: rows lie video_.row_bytes apart. With 80
// columns, row 2, column 3 starts at 2 * 160 + 3 * 2 = 326.
ScreenRegions::Cells ScreenRegions::cells_from_image(Region region, std::string_view image) {
    const std::size_t row_size = width_of(region) * bytes_per_cell;
    Cells cells;
    // Reserving the full size keeps push_back from allocating memory while in_retrace has
    // interrupts off.
    cells.reserve(row_size * height_of(region));
    for (std::size_t row = region.top; row <= region.bottom; ++row) {
        const std::size_t row_start = row * video_.row_bytes + region.left * bytes_per_cell;
        for (std::size_t at = row_start; at < row_start + row_size; at += bytes_per_cell) {
            const auto move = [&] {
                // Both bytes must be present. In an image of 327 bytes the cell at 326 counts as
                // lacking and becomes a space in the blank attribute.
                const bool in_image = at + bytes_per_cell <= image.size();
                cells.push_back(in_image ? std::uint8_t(image[at]) : space);
                cells.push_back(in_image ? std::uint8_t(image[at + 1]) : blank_attribute);
            };
            if (retrace()) {
                in_retrace(move);
            } else {
                move();
            }
        }
    }
    return cells;
}

void ScreenRegions::savescreen(runtime::CallContext& call) {
    const std::optional<Region> region = region_of(call);
    if (!region) {
        call._retc(std::string_view());
        return;
    }
    // A fifth argument makes this a cut from a saved screen, and video memory is not read.
    const Cells cells = host::argument_count(call) >= image_argument
                            ? cells_from_image(*region, call.text_argument(image_argument))
                            : cells_from_video(*region);
    // The in-place result: the run time takes the block as it is, its zero after the cells.
    runtime::Allocator& allocator = call.runtime().allocator();
    // One byte more than the cells for the closing zero, which the returned length leaves out:
    // 4000 bytes of cells take a block of 4001.
    const guest::FarPtr block = allocator.allocate(std::uint32_t(cells.size() + 1));
    cpu_.write_block(block, cells);
    cpu_.poke8(block.segment, std::uint16_t(block.offset + cells.size()), 0);
    call._retc_block(block, std::uint16_t(cells.size()));
}

// Here the image holds only the region, its rows packed one after another. The region must
// therefore be as wide as the one saved, or the rows shift against each other.
void ScreenRegions::cells_to_video(Region region, std::string_view image) {
    VideoMemory& video_memory = terminal_.screen().video_memory();
    const std::size_t row_size = width_of(region) * bytes_per_cell;
    for (std::size_t row = 0; row < height_of(region); ++row) {
        const std::size_t row_start = row * row_size;
        if (row_start >= image.size()) {
            return; // the cells the image lacks keep what the screen shows
        }
        // A short last row is rounded down to whole cells: 7 bytes left write 6, which is three
        // cells.
        const std::string_view row_cells = image.substr(
            row_start, std::min(row_size, image.size() - row_start) & ~(bytes_per_cell - 1));
        const guest::FarPtr to =
            video_memory.address_of(std::uint16_t(region.top + row), region.left);
        if (!retrace()) {
            video_memory.write_row(
                to, {reinterpret_cast<const std::uint8_t*>(row_cells.data()), row_cells.size()});
            continue;
        }
        for (std::size_t cell = 0; cell < row_cells.size(); cell += bytes_per_cell) {
            const guest::FarPtr at = to.plus(std::uint16_t(cell));
            // The cell is put together before the wait, which leaves a single 16-bit write for the
            // retrace.
            const Cell word{std::uint8_t(row_cells[cell]), std::uint8_t(row_cells[cell + 1])};
            in_retrace([&] { cpu_.poke16(at.segment, at.offset, word.word()); });
        }
    }
}

void ScreenRegions::restscreen(runtime::CallContext& call) {
    const int arguments = host::argument_count(call);
    // A single argument is the image itself, laid over the whole screen from the top-left corner.
    if (arguments <= 1) {
        cells_to_video(whole_screen(), call.text_argument(1));
    } else if (arguments >= image_argument) {
        if (const std::optional<Region> region = region_of(call)) {
            cells_to_video(*region, call.text_argument(image_argument));
        }
    }
    // Two to four arguments name a region but no image: nothing to restore.
}

} // namespace menulib
