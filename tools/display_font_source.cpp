// Writes the C++ source of the display fonts' glyph tables at build time, from their drawings
// (menulib/screen/fonts/*.txt; the format is described in font_tables.hpp). Each table is named
// after its file. A drawing whose labels are out of order, whose lines are not 8 pixels or whose
// glyphs are not all there fails the build, with the file and line.
//
//   display-font-source OUTPUT DRAWING...
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads each drawing line by line into a table of one byte per pixel row, then prints the tables
// as C++ arrays. A drawing gives its range first, then for each code in ascending order a label
// and its rows; the reader checks this order as lines arrive and checks completeness at the end.
// Errors gain the line number where they are found and the path one level up, and end the program
// with status 1.
constexpr std::size_t glyph_rows = 14;
constexpr std::size_t glyph_columns = 8;
constexpr std::string_view range_word = "glyphs ";

struct DrawingError : std::runtime_error {
    DrawingError(std::size_t line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// Lower-case digits are refused, so "4a" is not a label.
std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// The code of a "XX" or "XX text" label.
std::optional<int> label_code(std::string_view text) {
    // After two digits only a blank may follow: "41 A" gives 65, while "41A" is refused.
    if (text.size() < 2 || (text.size() > 2 && text[2] != ' ')) {
        return std::nullopt;
    }
    const auto high = hex_digit(text[0]);
    const auto low = hex_digit(text[1]);
    if (!high || !low) {
        return std::nullopt;
    }
    return *high * 16 + *low;
}

// The length is left out on purpose of the test: a row of 7 pixels still counts as a row, so
// pixel_row can report its size.
bool is_pixel_row(std::string_view line) {
    return line.find_first_not_of("#.") == std::string_view::npos;
}

// The leftmost pixel ends up in the highest bit: ".##....#" becomes 61h.
std::uint8_t pixel_row(std::string_view line, std::size_t number) {
    if (line.size() != glyph_columns) {
        throw DrawingError(number,
                           "a glyph row has 8 pixels, this one " + std::to_string(line.size()));
    }
    std::uint8_t bits = 0;
    for (const char pixel : line) {
        bits = std::uint8_t(bits << 1 | (pixel == '#' ? 1 : 0));
    }
    return bits;
}

struct Range {
    int first = 0;
    int last = 0;
};

// "glyphs XX-YY": the codes the drawing holds, both included.
Range glyph_range(std::string_view line, std::size_t number) {
    // The caller has already matched the range word, so this cut stays inside the line. "20-7E"
    // gives 32 and 126; "41-41" is a valid range of one glyph.
    const std::string_view codes = line.substr(range_word.size());
    const auto first = label_code(codes.substr(0, 2));
    const auto last =
        codes.size() == 5 && codes[2] == '-' ? label_code(codes.substr(3)) : std::nullopt;
    if (!first || !last || *last < *first) {
        throw DrawingError(number, "the range reads \"glyphs XX-YY\" in upper-case hex");
    }
    return {*first, *last};
}

// Holds the state between lines: the range, the rows so far and how many rows the open glyph still
// lacks. The current code is not stored but follows from the table's size.
class Drawing {
  public:
    void read(std::string_view line, std::size_t number) {
        // Blank lines and comments are skipped anywhere, even between the rows of a glyph, but
        // they still count in the line numbers.
        if (line.empty() || line.starts_with("//")) {
            return;
        }
        if (line.starts_with(range_word)) {
            if (range_) {
                throw DrawingError(number, "a second range");
            }
            range_ = glyph_range(line, number);
            return;
        }
        if (!range_) {
            throw DrawingError(number, "the drawing starts with its range, \"glyphs XX-YY\"");
        }
        if (is_pixel_row(line)) {
            add_row(line, number);
            return;
        }
        start_glyph(line, number);
    }

    std::vector<std::uint8_t> finish(std::size_t number) const {
        if (!range_) {
            throw DrawingError(number, "no range, \"glyphs XX-YY\"");
        }
        // An unfinished glyph must be caught first, because next_code rounds down to whole glyphs.
        close_glyph(number);
        if (next_code() != range_->last + 1) {
            throw DrawingError(number, "the glyphs end before " + hex(range_->last));
        }
        return table_;
    }

  private:
    // With a range from 20h and 28 rows stored, this is 32 + 28 / 14 = 34. It needs the range to
    // be set, and inside a glyph it still gives that glyph's own code.
    int next_code() const { return range_->first + int(table_.size() / glyph_rows); }

    void add_row(std::string_view line, std::size_t number) {
        // Zero means no label has come yet or the glyph already has its 14 rows, so a fifteenth
        // row fails here.
        if (rows_open_ == 0) {
            throw DrawingError(number, "a glyph has 14 rows after its label");
        }
        table_.push_back(pixel_row(line, number));
        --rows_open_;
    }

    void start_glyph(std::string_view line, std::size_t number) {
        const auto code = label_code(line);
        if (!code) {
            throw DrawingError(number, "neither a label (two upper-case hex digits), nor a row of "
                                       "8 `.` or `#`");
        }
        // Checked before the code: after a glyph of 13 rows next_code has not moved on, and the
        // correct next label would be reported as misplaced.
        close_glyph(number);
        // The second test stops a label just past the range, which does equal next_code once the
        // range is full.
        if (*code != next_code() || *code > range_->last) {
            throw DrawingError(number, "the glyph " + hex(*code) + " stands where " +
                                           hex(next_code()) + " belongs");
        }
        rows_open_ = glyph_rows;
    }

    void close_glyph(std::size_t number) const {
        if (rows_open_ != 0) {
            throw DrawingError(number, "the glyph before has " +
                                           std::to_string(glyph_rows - rows_open_) + " rows of 14");
        }
    }

    static std::string hex(int code) {
        // Two digits and the closing null fit, since the mask keeps the value below 100h.
        char text[4];
        std::snprintf(text, sizeof text, "%02X", code & 0xFF);
        return text;
    }

    std::optional<Range> range_;
    std::vector<std::uint8_t> table_;
    std::size_t rows_open_ = 0;
};

std::vector<std::uint8_t> read_drawing(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(path.string() + ": cannot open");
    }
    Drawing drawing;
    std::string line;
    std::size_t number = 0;
    try {
        while (std::getline(in, line)) {
            // Lines count from 1, and after the loop the number is that of the last line read, or
            // 0 for an empty file.
            drawing.read(line, ++number);
        }
        return drawing.finish(number);
    } catch (const DrawingError& error) {
        throw std::runtime_error(path.string() + ": " + error.what());
    }
}

void write_table(std::ostream& out, const std::string& name,
                 const std::vector<std::uint8_t>& table) {
    // The array's size is in glyphs, not bytes: 1330 bytes make 95 glyphs, each on a line of its
    // own.
    out << "constinit const GlyphTable<" << table.size() / glyph_rows << "> " << name << "{";
    for (std::size_t index = 0; index < table.size(); ++index) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X,", table[index]);
        out << (index % glyph_rows == 0 ? "\n    " : " ") << byte;
    }
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: display-font-source OUTPUT DRAWING...\n";
        return 64;
    }
    try {
        // The source is collected in memory, so a faulty drawing ends the run before the output
        // file is opened and truncated.
        std::ostringstream source;
        source << "// Generated at build time by display-font-source from the fonts' drawings.\n"
                  "#include \"menulib/screen/fonts/font_tables.hpp\"\n\n"
                  "namespace menulib::fonts {\n\n";
        for (int index = 2; index < argc; ++index) {
            const std::filesystem::path drawing = argv[index];
            // The file name without its extension becomes the table's name, so it must be a valid
            // C++ identifier.
            write_table(source, drawing.stem().string(), read_drawing(drawing));
        }
        source << "} // namespace menulib::fonts\n";
        std::ofstream out(argv[1], std::ios::trunc);
        out << source.str();
        // A stream does not throw by default; the flush brings out a failed open as well as a
        // failed write.
        if (!out.flush()) {
            throw std::runtime_error(std::string(argv[1]) + ": cannot write");
        }
    } catch (const std::exception& error) {
        std::cerr << "display-font-source: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
