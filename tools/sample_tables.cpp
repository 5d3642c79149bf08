/*
 * Lays out a dBASE III table and a one-page NTX index byte by byte in strings. Each function makes
 * a zero-filled string for its fixed part, then sets numbers at their offsets with put16() and
 * put32(), so bytes not set stay zero. Both pass values through stored(), which makes an index key
 * equal to the bytes of its field in the table.
 */
#include "tools/sample_tables.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace tools {
namespace {

constexpr std::size_t dbf_header_size = 32;
constexpr std::size_t field_descriptor_size = 32;
constexpr std::size_t field_name_size = 11;
constexpr char dbase3_version = 0x03;
constexpr char header_end = 0x0D;
constexpr char file_end = 0x1A;

constexpr std::size_t ntx_page = 1024;
constexpr std::uint16_t ntx_signature = 6;
constexpr std::uint16_t ntx_version = 1;
constexpr std::size_t ntx_expression_at = 22;
constexpr std::size_t ntx_item_header = 8; // child page, record number
constexpr std::size_t ntx_count_size = 2;
constexpr std::size_t ntx_offset_size = 2;

// Low byte first, as both formats want: 1024 is stored as 00 04. The string must already reach
// beyond `at` + 1, for nothing grows here.
void put16(std::string& out, std::size_t at, std::size_t value) {
    out[at] = char(value & 0xFF);
    out[at + 1] = char((value >> 8) & 0xFF);
}

void put32(std::string& out, std::size_t at, std::size_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

// Numbers are padded on the left and all else on the right, so "125.03" in a field of 10 gets four
// spaces before it. Longer values lose their end.
std::string stored(const TableField& field, const std::string& value) {
    std::string cell = value.substr(0, field.length);
    const std::size_t padding = field.length - cell.size();
    return field.type == 'N' ? std::string(padding, ' ') + cell : cell + std::string(padding, ' ');
}

std::size_t record_size(const SampleTable& table) {
    // Starts at 1 for the deletion mark before the fields: widths 8, 30, 10 and 8 make a record of
    // 57 bytes.
    return std::accumulate(table.fields.begin(), table.fields.end(), std::size_t{1},
                           [](std::size_t sum, const TableField& f) { return sum + f.length; });
}

// dBASE's own bound: as many keys per page as fit with their offsets, one slot spare, even.
std::size_t ntx_items_per_page(std::size_t key_length) {
    // For a key of 8: 1022 / 18 = 56, less the spare slot 55, made even 54.
    std::size_t items =
        (ntx_page - ntx_count_size) / (key_length + ntx_item_header + ntx_offset_size) - 1;
    return items - items % 2;
}

} // namespace

std::string dbf_bytes(const SampleTable& table) {
    // The extra byte is the end mark after the descriptors; four fields give 32 + 4 * 32 + 1 =
    // 161.
    const std::size_t header_size =
        dbf_header_size + field_descriptor_size * table.fields.size() + 1;
    std::string out(header_size, '\0');
    out[0] = dbase3_version;
    out[1] = char(table.year - 1900);
    out[2] = char(table.month);
    out[3] = char(table.day);
    put32(out, 4, table.records.size());
    put16(out, 8, header_size);
    put16(out, 10, record_size(table));
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const TableField& field = table.fields[i];
        const std::size_t at = dbf_header_size + i * field_descriptor_size;
        // At most 10 of the 11 bytes are filled, so that a zero always ends the name.
        std::copy_n(field.name.begin(), std::min(field.name.size(), field_name_size - 1),
                    out.begin() + std::ptrdiff_t(at));
        out[at + 11] = field.type;
        out[at + 16] = char(field.length);
        out[at + 17] = char(field.decimals);
    }
    out[header_size - 1] = header_end;
    for (const TableRecord& record : table.records) {
        out += record.deleted ? '*' : ' ';
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            // Missing values become blanks, since every record must have the length given in the
            // header.
            out += stored(table.fields[i], i < record.values.size() ? record.values[i] : "");
        }
    }
    out += file_end;
    return out;
}

std::string ntx_bytes(const SampleTable& table, const std::string& field) {
    const auto found = std::find_if(table.fields.begin(), table.fields.end(),
                                    [&](const TableField& f) { return f.name == field; });
    if (found == table.fields.end() || found->type != 'C') {
        throw std::invalid_argument("no character field " + field + " to index");
    }
    const std::size_t column = std::size_t(found - table.fields.begin());
    const std::size_t key_length = found->length;
    const std::size_t max_items = ntx_items_per_page(key_length);
    // Only a root page is ever written, so more keys than it holds are refused, not split over
    // pages.
    if (table.records.size() > max_items) {
        throw std::invalid_argument("the keys of " + field + " do not fit one index page");
    }
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < table.records.size(); ++i) {
        // Record numbers count from 1. Deleted records get a key too.
        keys.emplace_back(stored(*found, table.records[i].values.at(column)), i + 1);
    }
    // Pairs compare by key and then by record number, so equal keys stay in the table's order.
    std::sort(keys.begin(), keys.end());

    std::string out(2 * ntx_page, '\0');
    put16(out, 0, ntx_signature);
    put16(out, 2, ntx_version);
    put32(out, 4, ntx_page); // the root: the one page
    put16(out, 12, key_length + ntx_item_header);
    put16(out, 14, key_length);
    put16(out, 18, max_items);
    put16(out, 20, max_items / 2);
    std::copy(field.begin(), field.end(), out.begin() + std::ptrdiff_t(ntx_expression_at));

    const std::size_t item_size = key_length + ntx_item_header;
    // Items start after the count and one offset per slot, spare included: with a key of 8, at 2 +
    // 55 * 2 = 112. The 55 items of 16 bytes then end at 992, within the page.
    const std::size_t first_item = ntx_count_size + (max_items + 1) * ntx_offset_size;
    put16(out, ntx_page, keys.size());
    // Every slot gets its offset, counted from the start of the page, even the unused ones and the
    // spare.
    for (std::size_t slot = 0; slot <= max_items; ++slot) {
        const std::size_t at = first_item + slot * item_size;
        put16(out, ntx_page + ntx_count_size + slot * ntx_offset_size, at);
        if (slot < keys.size()) {
            // The four bytes before the record number are the child page, left zero because the
            // only page has no children.
            put32(out, ntx_page + at + 4, keys[slot].second);
            std::copy(keys[slot].first.begin(), keys[slot].first.end(),
                      out.begin() + std::ptrdiff_t(ntx_page + at + ntx_item_header));
        }
    }
    return out;
}

} // namespace tools
