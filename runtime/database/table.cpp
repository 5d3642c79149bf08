/*
 * Reads and writes records by number, with the header's counts and lengths kept in memory. Opening
 * goes through read_header, which checks the sizes and hands the header's bytes to read_fields, so
 * the later methods work with a record length that agrees with the fields. The methods share
 * record_count_: reserve_record raises it ahead of the file, write_record tells the last record by
 * it, and write_header stores it and clears header_dirty_. Memo texts are kept apart, in whole
 * blocks of the second file, and are reached by block number.
 */
#include "runtime/database/table.hpp"

#include "runtime/database/little_endian.hpp"
#include "runtime/interpreter.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace runtime::database {

namespace {

// Header offsets.
constexpr std::size_t version_at = 0;
constexpr std::size_t update_at = 1; // year - 1900, month, day
constexpr std::size_t count_at = 4;
constexpr std::size_t header_length_at = 8;
constexpr std::size_t record_length_at = 10;
// Field descriptor offsets.
constexpr std::size_t type_at = 11;
constexpr std::size_t length_at = 16;
constexpr std::size_t decimals_at = 17;
constexpr int base_year = 1900;
constexpr std::uint8_t memo_end = 0x1A;
constexpr std::uint8_t memo_file_version = 0x03;
constexpr std::size_t memo_version_at = 16;
constexpr std::size_t longest_memo = 0xFFFF;
constexpr std::uint32_t longest_numeric_field = 19;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<std::uint8_t> bytes_of(std::string& text) {
    return {reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
}

// Asked before read_fields casts the byte to FieldType. A zero byte is refused too, since the view
// of the literal leaves out its terminator.
bool known_type(char type) {
    return std::string_view("CNDLM").find(type) != std::string_view::npos;
}

// The year is one byte counted from 1900: 2024 gives 124. An earlier year is stored as 0 and one
// too late for the byte as the byte's largest value.
std::array<std::uint8_t, 3> update_bytes(UpdateDate date) {
    return {std::uint8_t(std::clamp(date.year - base_year, 0, int(byte_mask))),
            std::uint8_t(date.month), std::uint8_t(date.day)};
}

// The fixed part, one descriptor a field and the end mark: three fields give 32 + 96 + 1 = 129.
std::uint32_t header_length_for(std::size_t fields) {
    return std::uint32_t(dbf::header_size + fields * dbf::descriptor_size + 1);
}

// Starts at 1 for the deleted flag, so fields of 10 and 8 bytes make a record of 19.
std::uint32_t record_length_for(const std::vector<FieldLayout>& fields) {
    std::uint32_t length = 1;
    for (const FieldLayout& field : fields) {
        length += field.length;
    }
    return length;
}

bool has_memo(const std::vector<FieldLayout>& fields) {
    return std::ranges::any_of(
        fields, [](const FieldLayout& field) { return field.type == FieldType::memo; });
}

} // namespace

// write_new relies on these rules: a name of at most ten bytes leaves a zero byte before the type,
// and the record length fits the header's 16 bits.
void check_structure(const std::vector<FieldLayout>& fields) {
    if (fields.empty()) {
        throw RuntimeError("a table needs at least one field");
    }
    for (const FieldLayout& field : fields) {
        const bool named = !field.name.empty() && field.name.size() <= dbf::name_length &&
                           std::ranges::all_of(field.name, [](char c) {
                               return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                           });
        if (!named) {
            throw RuntimeError("bad field name: " + shown_name(field.name));
        }
        // Character and numeric fields keep their own length as the wanted one and are checked by
        // range in the switch; the comparison after it can fail for the three fixed types only.
        std::uint32_t wanted = field.length;
        switch (field.type) {
        case FieldType::date: wanted = 8; break;
        case FieldType::logical: wanted = 1; break;
        case FieldType::memo: wanted = dbf::memo_pointer_length; break;
        case FieldType::numeric:
            // Decimals need two places more, for the point and a digit before it: length 5 takes 3
            // decimals (9.999) but not 4.
            if (field.length == 0 || field.length > longest_numeric_field ||
                (field.decimals > 0 && field.decimals + 2u > field.length)) {
                throw RuntimeError("bad length of numeric field " + field.name);
            }
            break;
        case FieldType::character:
            if (field.length == 0 || field.length > dbf::longest_character_field) {
                throw RuntimeError("bad length of character field " + field.name);
            }
            break;
        }
        if (field.length != wanted) {
            throw RuntimeError("bad length of field " + field.name);
        }
    }
    if (record_length_for(fields) > dbf::longest_record) {
        throw RuntimeError("record longer than 65,535 bytes");
    }
}

Table::Table(std::unique_ptr<DosFile> file, std::unique_ptr<DosFile> memo)
    : file_(std::move(file)), memo_(std::move(memo)) {
    read_header();
    // Asked after read_header, because the fields tell whether a memo file is needed.
    if (has_memo_fields() && !memo_) {
        damaged("its memo file is missing");
    }
}

void Table::write_new(DosFile& file, DosFile* memo, const std::vector<FieldLayout>& fields,
                      UpdateDate today) {
    check_structure(fields);
    const std::uint32_t header_length = header_length_for(fields.size());
    // One byte longer than the header, so that the end mark goes out in the same write. The count
    // bytes keep the zeros they are filled with here.
    std::vector<std::uint8_t> header(header_length + 1, 0);
    header[version_at] = has_memo(fields) ? dbf::version_with_memo : dbf::version_plain;
    const auto update = update_bytes(today);
    std::ranges::copy(update, header.begin() + update_at);
    write16(&header[header_length_at], header_length);
    write16(&header[record_length_at], record_length_for(fields));
    std::uint8_t* descriptor = &header[dbf::header_size];
    for (const FieldLayout& field : fields) {
        // The rest of the name's space is already zero, and read_fields ends the name at the first
        // zero byte.
        std::memcpy(descriptor, field.name.data(), field.name.size());
        descriptor[type_at] = std::uint8_t(field.type);
        // A character field longer than 255 keeps its high byte where the decimals would be.
        descriptor[length_at] = std::uint8_t(field.length & byte_mask);
        // Length 300 is 1 * 256 + 44: the length byte gets 44 and this one 1, and read_fields puts
        // them together again.
        descriptor[decimals_at] = field.type == FieldType::character
                                      ? std::uint8_t(field.length >> byte_bits)
                                      : field.decimals;
        descriptor += dbf::descriptor_size;
    }
    header[header_length - 1] = dbf::header_end;
    header[header_length] = dbf::file_end;
    file.write(0, header);
    if (memo != nullptr) {
        std::vector<std::uint8_t> first_block(dbf::memo_block_size, 0);
        // The first block is number 0 and is taken by this header, so the first memo goes to block
        // 1 and 0 can stand for no memo.
        write32(first_block.data(), 1);
        first_block[memo_version_at] = memo_file_version;
        memo->write(0, first_block);
    }
}

void Table::damaged(const std::string& what) const {
    throw RuntimeError("damaged table " + name() + ": " + what);
}

// The order matters: the fixed part gives the header length, that length is held against the
// file's size before the whole header is read, and the fields are checked before the record count
// is.
void Table::read_header() {
    const std::uint32_t size = file_->size();
    std::vector<std::uint8_t> header(dbf::header_size);
    if (size < dbf::header_size + 1 || file_->read(0, header) < dbf::header_size) {
        damaged("shorter than a table's header");
    }
    version_ = header[version_at];
    if (version_ != dbf::version_plain && version_ != dbf::version_with_memo) {
        damaged("version byte " + std::to_string(version_) + " is not a table's");
    }
    last_update_ = {base_year + header[update_at], header[update_at + 1], header[update_at + 2]};
    record_count_ = read32(&header[count_at]);
    header_length_ = read16(&header[header_length_at]);
    record_length_ = read16(&header[record_length_at]);
    if (header_length_ > size) {
        damaged("header length " + std::to_string(header_length_) + " past the end of the file");
    }
    // The least a header can be is 32 + 32 + 1 = 65 bytes, for a single field.
    if (header_length_ < dbf::header_size + dbf::descriptor_size + 1) {
        damaged("header length " + std::to_string(header_length_) + " holds no field");
    }
    header.resize(header_length_);
    file_->read(0, header);
    read_fields(header);
    // read_fields has shown the record length to be the flag plus at least one byte of fields, so
    // this does not divide by zero.
    const std::uint32_t held = (size - header_length_) / record_length_;
    if (record_count_ > held) {
        // With a 65-byte header, 10-byte records and a count of 3, a file of 90 bytes holds 2
        // records and 5 bytes of the third, and the count becomes 2. A single byte left over may
        // be just the end mark, so it does not pass for a record cut short.
        const bool last_cut_short =
            record_count_ == held + 1 && (size - header_length_) % record_length_ > 1;
        if (!last_cut_short) {
            damaged("record count " + std::to_string(record_count_) + " but the file holds " +
                    std::to_string(held));
        }
        // Lowered in memory only; the file keeps its count until the header is next written.
        record_count_ = held;
    }
}

void Table::read_fields(const std::vector<std::uint8_t>& header) {
    // Offset 0 of a record is the deleted flag, so the first field starts at 1.
    std::uint32_t offset = 1;
    for (std::size_t at = dbf::header_size;
         at + 1 <= header.size() && header[at] != dbf::header_end; at += dbf::descriptor_size) {
        if (at + dbf::descriptor_size > header.size()) {
            damaged("a field descriptor runs past the header");
        }
        const std::uint8_t* descriptor = &header[at];
        Field field;
        const auto* name_start = reinterpret_cast<const char*>(descriptor);
        // A name without a zero byte ends after 11 bytes, where the type byte stands.
        field.name.assign(name_start, strnlen(name_start, dbf::name_length + 1));
        const char type = char(descriptor[type_at]);
        if (!known_type(type)) {
            damaged("field " + field.name + " has the unknown type " + std::to_string(int(type)));
        }
        field.type = FieldType(type);
        field.length = descriptor[length_at];
        field.decimals = descriptor[decimals_at];
        if (field.type == FieldType::character) {
            field.length |= std::uint32_t(field.decimals) << byte_bits;
            field.decimals = 0;
        }
        if (field.length == 0) {
            damaged("field " + field.name + " has length 0");
        }
        field.offset = offset;
        offset += field.length;
        fields_.push_back(std::move(field));
    }
    if (fields_.empty()) {
        damaged("no field descriptor");
    }
    // The offset now stands just past the last field, which is the record length with the flag
    // counted in.
    if (offset != record_length_) {
        damaged("record length " + std::to_string(record_length_) + " is not its fields' " +
                std::to_string(offset));
    }
}

// Copies the base part of each Field; the offsets stay behind, as they follow from the order and
// lengths.
std::vector<FieldLayout> Table::structure() const {
    return {fields_.begin(), fields_.end()};
}

bool Table::has_memo_fields() const {
    return std::ranges::any_of(fields_,
                               [](const Field& field) { return field.type == FieldType::memo; });
}

// The string is resized here, so a caller can use one buffer for many records. Numbers start at 1,
// because record_position subtracts 1 without a check.
void Table::read_record(std::uint32_t number, std::string& into) {
    into.resize(record_length_);
    if (file_->read(record_position(number), bytes_of(into)) < record_length_) {
        damaged("record " + std::to_string(number) + " is cut short");
    }
}

void Table::write_record(std::uint32_t number, const std::string& record) {
    // An earlier record is written without the mark, which would fall on the deleted flag of the
    // record after it.
    if (number != record_count_) {
        file_->write(record_position(number), bytes_of(record));
        return;
    }
    std::string bytes = record;
    bytes.push_back(char(dbf::file_end));
    file_->write(record_position(number), bytes_of(bytes));
}

std::uint32_t Table::reserve_record() {
    // Worked out in 64 bits and with the end mark included, so a record that would reach past
    // 32-bit file offsets is refused before the count changes.
    const std::uint64_t end =
        std::uint64_t(header_length_) + std::uint64_t(record_count_ + 1) * record_length_ + 1;
    if (end > UINT32_MAX) {
        throw RuntimeError("table full: " + name());
    }
    header_dirty_ = true;
    return ++record_count_;
}

std::uint32_t Table::append(const std::string& record, UpdateDate today) {
    const std::uint32_t number = reserve_record();
    // The record goes first: if this write fails, the header in the file does not yet count it.
    write_record(number, record);
    write_header(today);
    return number;
}

void Table::flush_header(UpdateDate today) {
    if (header_dirty_) {
        write_header(today);
    }
}

void Table::write_header(UpdateDate today) {
    // These eight bytes are the version, date and count; the lengths and field descriptors after
    // them stay as they are in the file.
    std::array<std::uint8_t, 8> front{};
    front[version_at] = version_;
    last_update_ = today;
    const auto update = update_bytes(today);
    std::ranges::copy(update, front.begin() + update_at);
    write32(&front[count_at], record_count_);
    file_->write(0, front);
    header_dirty_ = false;
}

void Table::read_record_count() {
    std::array<std::uint8_t, 4> count{};
    file_->read(count_at, count);
    // The count is held to the whole records in the file, so that read_record is not sent past its
    // end.
    const std::uint32_t held = (file_->size() - header_length_) / record_length_;
    record_count_ = std::min(read32(count.data()), held);
}

void Table::cut_to(std::uint32_t count, UpdateDate today) {
    record_count_ = count;
    const std::array<std::uint8_t, 1> end{dbf::file_end};
    // The place of the record after the last one kept; for a count of 0 that is the first byte
    // after the header.
    file_->write(record_position(count + 1), end);
    file_->truncate(record_position(count + 1) + 1);
    write_header(today);
}

std::string Table::read_memo(std::uint32_t block) {
    if (block == 0 || !memo_) {
        return {};
    }
    const std::uint64_t start = std::uint64_t(block) * dbf::memo_block_size;
    if (start >= memo_->size()) {
        damaged("memo block " + std::to_string(block) + " past the end of " + memo_->name());
    }
    std::string text;
    std::string chunk(dbf::memo_block_size, '\0');
    // Ends at the first end mark, at a short read or at the length limit. Blocks are added whole,
    // so 128 of them make 65,536 characters and the one too many is cut off afterwards.
    for (std::uint64_t at = start; text.size() < longest_memo; at += dbf::memo_block_size) {
        const std::size_t got = memo_->read(std::uint32_t(at), bytes_of(chunk));
        const std::string_view piece(chunk.data(), got);
        const std::size_t end = piece.find(char(memo_end));
        text.append(piece.substr(0, end));
        if (end != std::string_view::npos || got < chunk.size()) {
            break;
        }
    }
    if (text.size() > longest_memo) {
        text.resize(longest_memo);
    }
    return text;
}

// Each text gets new blocks after the others, even when it replaces an earlier memo.
std::uint32_t Table::write_memo(std::string_view text) {
    if (text.empty() || !memo_) {
        return 0;
    }
    std::array<std::uint8_t, 4> next{};
    memo_->read(0, next);
    // Rounded up, so a partly filled last block is not written over: 1,300 bytes count as 3
    // blocks. The stored number is used when it is higher, and the 1 keeps memos out of the first
    // block.
    const std::uint32_t in_file = (memo_->size() + dbf::memo_block_size - 1) / dbf::memo_block_size;
    const std::uint32_t block = std::max({read32(next.data()), in_file, std::uint32_t(1)});
    std::string bytes(text);
    // A text of 600 characters becomes 602 with its marks and is filled with zeros to 1,024 bytes,
    // two blocks.
    bytes.append(2, char(memo_end));
    bytes.resize((bytes.size() + dbf::memo_block_size - 1) / dbf::memo_block_size *
                     dbf::memo_block_size,
                 '\0');
    memo_->write(block * dbf::memo_block_size, bytes_of(bytes));
    write32(next.data(), block + std::uint32_t(bytes.size() / dbf::memo_block_size));
    // The next free block is moved on only after the text is written.
    memo_->write(0, next);
    return block;
}

} // namespace runtime::database
