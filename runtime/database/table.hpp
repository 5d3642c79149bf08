#pragma once
// A DBF table and its DBT memo file, as the family writes them: a 32-byte header (version byte
// 03h, 83h with a memo file; the date of the last update; record count; header and record
// length), 32-byte field descriptors ending with 0Dh, fixed-length records each led by the
// deleted flag (blank, or `*`), 1Ah after the last record. Memos live in 512-byte blocks of the
// DBT file, whose first block holds the number of the next free one; a memo ends with 1Ah 1Ah.
//
// A damaged file is refused with a RuntimeError naming the file and the damage, except for a
// last record cut short, which is left out as the family does.
#include "runtime/database/dos_file.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::database {

namespace dbf {
inline constexpr std::uint8_t version_plain = 0x03;
inline constexpr std::uint8_t version_with_memo = 0x83;
inline constexpr std::uint32_t header_size = 32;
inline constexpr std::uint32_t descriptor_size = 32;
inline constexpr std::uint8_t header_end = 0x0D;
inline constexpr std::uint8_t file_end = 0x1A;
inline constexpr char deleted_flag = '*';
inline constexpr char live_flag = ' ';
inline constexpr std::size_t name_length = 10;
inline constexpr std::uint32_t memo_block_size = 512;
inline constexpr std::uint16_t memo_pointer_length = 10;
inline constexpr std::uint32_t longest_character_field = 0xFFFF;
inline constexpr std::uint32_t longest_record = 0xFFFF;
} // namespace dbf

enum class FieldType : char {
    character = 'C',
    numeric = 'N',
    date = 'D',
    logical = 'L',
    memo = 'M',
};

struct FieldSpec {
    std::string name; // upper case, at most 10 characters
    FieldType type = FieldType::character;
    std::uint32_t length = 0;
    std::uint8_t decimals = 0;
};

struct Field : FieldSpec {
    std::uint32_t offset = 0; // in the record, after the deleted flag
};

struct UpdateDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Checks a structure before a table of it is made: names, types, lengths. Throws RuntimeError.
void check_structure(const std::vector<FieldSpec>& fields);

class Table {
  public:
    // Reads and checks the header; the memo file is needed when a field is a memo.
    Table(std::unique_ptr<DosFile> file, std::unique_ptr<DosFile> memo);
    // Writes the header and the end mark of a new, empty table into `file` (and the first block
    // of `memo`, when given).
    static void write_new(DosFile& file, DosFile* memo, const std::vector<FieldSpec>& fields,
                          UpdateDate today);

    const std::string& name() const { return file_->name(); }
    DosFile& file() { return *file_; }
    const std::vector<Field>& fields() const { return fields_; }
    std::vector<FieldSpec> structure() const;
    bool has_memo_fields() const;
    std::uint32_t record_count() const { return record_count_; }
    std::uint32_t record_length() const { return record_length_; }
    std::uint32_t header_length() const { return header_length_; }
    UpdateDate last_update() const { return last_update_; }

    // A record of the table's length, flag first.
    std::string blank_record() const { return std::string(record_length_, ' '); }
    void read_record(std::uint32_t number, std::string& into);
    // The last record is written with the end mark after it.
    void write_record(std::uint32_t number, const std::string& record);
    // A number after the last for a record written later; the header follows on flush_header.
    std::uint32_t reserve_record();
    // Writes the record after the last, the end mark after it and the new count into the header.
    std::uint32_t append(const std::string& record, UpdateDate today);
    // The header's count and date, as they stand now.
    void write_header(UpdateDate today);
    // The header, when records were reserved since it was last written.
    void flush_header(UpdateDate today);
    // What another process may have appended: the count read again from the header.
    void read_record_count();
    // Cuts the table to `count` records (ZAP and PACK in place).
    void cut_to(std::uint32_t count, UpdateDate today);

    // The text of a memo; block 0 is the empty memo.
    std::string read_memo(std::uint32_t block);
    // A new memo after the last; 0 for the empty text.
    std::uint32_t write_memo(std::string_view text);

  private:
    void read_header();
    void read_fields(const std::vector<std::uint8_t>& header);
    [[noreturn]] void damaged(const std::string& what) const;
    std::uint32_t record_position(std::uint32_t number) const {
        return header_length_ + (number - 1) * record_length_;
    }

    std::unique_ptr<DosFile> file_;
    std::unique_ptr<DosFile> memo_;
    std::uint8_t version_ = dbf::version_plain;
    std::uint32_t record_count_ = 0;
    std::uint32_t header_length_ = 0;
    std::uint32_t record_length_ = 0;
    UpdateDate last_update_;
    std::vector<Field> fields_;
    bool header_dirty_ = false;
};

} // namespace runtime::database
