/*
 * Turns a text screen into the row, attribute and cursor fields of a JSON event, and an event into
 * a single line of text.
 */
#include "frontend/screen_json.hpp"

#include "frontend/code_page_437.hpp"

namespace frontend {

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

// The caller must have checked that the cells cover this row; there is no bounds test here.
const pc::TextCell* row_start(const pc::TextScreen& screen, int row) {
    return screen.cells.data() + std::size_t(row) * std::size_t(screen.columns);
}

} // namespace

void add_screen_fields(nlohmann::ordered_json& event, const pc::TextScreen& screen) {
    auto rows = nlohmann::ordered_json::array();
    auto attributes = nlohmann::ordered_json::array();
    // With fewer cells than the size calls for, say under 2000 for 25 rows of 80, both arrays stay
    // empty and only the cursor is told.
    const bool complete = screen.cells.size() >= std::size_t(screen.rows) * screen.columns;
    for (int row = 0; complete && row < screen.rows; ++row) {
        std::string characters;
        std::string attribute_digits;
        const pc::TextCell* cell = row_start(screen, row);
        for (int column = 0; column < screen.columns; ++column, ++cell) {
            append_glyph(characters, cell->character);
            // High four bits first: attribute 0x1F becomes "1F".
            attribute_digits.push_back(hex_digits[cell->attribute >> 4]);
            attribute_digits.push_back(hex_digits[cell->attribute & 0x0F]);
        }
        rows.push_back(std::move(characters));
        attributes.push_back(std::move(attribute_digits));
    }
    event["rows"] = std::move(rows);
    event["attrs"] = std::move(attributes);
    event["cursor"] = {screen.cursor_row, screen.cursor_column, screen.cursor_visible};
}

std::string json_line(const nlohmann::ordered_json& event) {
    // An indent of -1 keeps the output on one line; the default error handler would throw on
    // invalid UTF-8.
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace frontend
