#pragma once
// Small dBASE III tables and their NTX indexes for the sample suite disks, written byte by byte
// as the formats lay them out, so that the menu program's database screens have real files.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct TableField {
    std::string name; // up to 10 characters
    char type = 'C';  // C, N, D or L
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
};

struct TableRecord {
    bool deleted = false;
    std::vector<std::string> values; // one per field, as stored (padded by the writer)
};

struct SampleTable {
    std::vector<TableField> fields;
    std::vector<TableRecord> records;
    int year = 1994; // the last update in the header
    int month = 6;
    int day = 1;
};

// The table file: header, field descriptors, records and the end-of-file mark.
std::string dbf_bytes(const SampleTable& table);

// An index of one page under the header, keyed on the character field `field` (every record,
// deleted ones too, as an index holds them), with `field`'s name as its key expression.
// Throws std::invalid_argument when the field is not a character field of the table or the
// keys do not fit one page.
std::string ntx_bytes(const SampleTable& table, const std::string& field);

} // namespace tools
