/*
 * Runs the commands that open, close, index, copy and rewrite tables, over a fixed set of numbered
 * work areas. The commands act on the area in selected_, so those that need a second table move
 * selected_ to a free area for a while and then put it back. Opening first finishes or discards a
 * replacement that was cut short, then builds a WorkArea that owns its table and indexes. PACK and
 * REINDEX write a complete new file under a temporary name and swap it in by renaming. File calls
 * share one lazily allocated transfer area, and failures mostly surface as RuntimeError.
 */
#include "runtime/database/workspace.hpp"

#include "runtime/database/keys.hpp"
#include "runtime/database/little_endian.hpp"
#include "runtime/extend.hpp"
#include "runtime/format.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/runtime.hpp"
#include "runtime/value.hpp"

#include <algorithm>
#include <cctype>

namespace runtime::database {

namespace {

constexpr std::uint16_t transfer_bytes = 0x8000;
// SET() numbers (the language's set.ch).
constexpr int set_exclusive = 8;
constexpr int set_soft_seek = 9;
constexpr int set_unique = 10;
constexpr int set_deleted = 11;
constexpr std::uint8_t get_date_function = 0x2A; // INT 21h: CX year, DH month, DL day
// PACK gathers this many records in memory before each write, so a large table costs far fewer DOS
// calls than one write per record.
constexpr std::uint32_t copy_batch_records = 256;
// Offsets in the table header: the record count is 32 bits at byte 4, the date of the last update
// three bytes (year, month, day) from byte 1.
constexpr std::size_t count_at = 4;
constexpr std::size_t update_at = 1;
// The header keeps the year in one byte as an offset from here: 1995 is stored as 95, 2003 as 103.
constexpr int base_year = 1900;

// Index of the first character after the path. The colon counts as a separator, so in "C:CUST" the
// name starts at 2. Starting there keeps a dot in a directory name from being taken for an
// extension.
std::size_t name_start(std::string_view file) {
    const std::size_t separator = file.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// Access denied counts as a refusal too, but DOS also gives it for other reasons, so the code
// alone does not prove that somebody else has the file open.
bool sharing_refused(std::uint16_t error) {
    return error == guest::dos_error::sharing_violation ||
           error == guest::dos_error::access_denied || error == guest::dos_error::lock_violation;
}

std::string dos_error_text(std::uint16_t error) {
    switch (error) {
    case guest::dos_error::file_not_found: return "file not found";
    case guest::dos_error::path_not_found: return "path not found";
    case guest::dos_error::access_denied: return "access denied";
    case guest::dos_error::too_many_open_files: return "too many open files";
    default: return "DOS error " + std::to_string(error);
    }
}

// An empty file gives a read of 0 bytes and so fails the test.
bool looks_like_table(DosFile& file) {
    std::array<std::uint8_t, 1> version{};
    return file.read(0, version) == 1 &&
           (version[0] == dbf::version_plain || version[0] == dbf::version_with_memo);
}

// Both bytes have to be there and the second has to be zero. recover_replacement uses this test
// and looks_like_table to tell whose temporary file it has found.
bool looks_like_index(DosFile& file) {
    std::array<std::uint8_t, 2> signature{};
    return file.read(0, signature) == 2 && signature[1] == 0 &&
           (signature[0] == ntx::signature || signature[0] == ntx::old_signature);
}

// A view, not a copy: the string has to stay alive and unchanged until the write that uses it is
// done.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

// Any dot in the name itself counts as an extension: "CUST" becomes "CUST.DBF", while "CUST.NEW"
// and "CUST." stay as they are.
std::string with_extension(std::string_view file, std::string_view extension) {
    if (file.find('.', name_start(file)) != std::string_view::npos) {
        return std::string(file);
    }
    return std::string(file) + std::string(extension);
}

// Cuts at the first dot of the name. Without one, find gives npos, substr takes the whole text and
// the extension is simply appended.
std::string replace_extension(std::string_view file, std::string_view extension) {
    const std::size_t dot = file.find('.', name_start(file));
    return std::string(file.substr(0, dot)) + std::string(extension);
}

// The default alias of a table: "C:\data\cust.dbf" gives "CUST". The upper case matters, since
// area_of compares aliases exactly after raising only the wanted one.
std::string base_name(std::string_view file) {
    const std::string_view name = file.substr(name_start(file));
    return upper_case(name.substr(0, name.find('.')));
}

Workspace::Workspace(Runtime& runtime) : runtime_(runtime) {}

Workspace::~Workspace() = default;

guest::Processor& Workspace::cpu() {
    return runtime_.cpu();
}

// Size 0 means not yet allocated, so the memory is taken at the first file call and the same area
// is handed out from then on.
TransferArea Workspace::transfer() {
    if (transfer_.size == 0) {
        transfer_ = {runtime_.allocator().allocate(transfer_bytes), transfer_bytes};
    }
    return transfer_;
}

// DOS returns the full year in CX, which is why pack subtracts base_year before storing it.
UpdateDate Workspace::today() {
    guest::Registers registers;
    registers.set_ah(get_date_function);
    cpu().interrupt(guest::interrupt_number::dos, registers);
    return {registers.cx, registers.dh(), registers.dl()};
}

// The closure keeps its own copy of the text and evaluates it anew at each call. It also holds
// this workspace by pointer, so it must not outlive it.
Expression Workspace::expression_of(std::string text) {
    return [this, text = std::move(text)] { return runtime_.evaluate_macro(text); };
}

// A result that is not logical raises an error instead of counting as false, so a mistaken filter
// or index condition does not silently drop records.
Condition Workspace::condition_of(std::string text) {
    return [this, text = std::move(text)] {
        const Value value = runtime_.evaluate_macro(text);
        if (!value.is_logical()) {
            throw RuntimeError("condition is not logical: " + shown_name(text));
        }
        return value.as_logical();
    };
}

// Through the SET() in force, as the language's settings store binds it.
bool Workspace::setting(int number, bool fallback) {
    // Looked up at each call, so a changed setting takes effect at once. The fallback serves when
    // the program has no SET function or the answer is not logical.
    const Function* set = runtime_.symbols().lookup("SET");
    if (set == nullptr) {
        return fallback;
    }
    // With the number as its only argument, SET() reports the setting and leaves it unchanged.
    CallContext inner(runtime_, {Value::integer(number)});
    (*set)(inner);
    const Value value = inner.take_result();
    return value.is_logical() ? value.as_logical() : fallback;
}

bool Workspace::hide_deleted() {
    return setting(set_deleted, false);
}

bool Workspace::soft_seek() {
    return setting(set_soft_seek, false);
}

// Falls back to true: a USE that names no sharing mode opens exclusively unless the setting says
// otherwise.
bool Workspace::exclusive() {
    return setting(set_exclusive, true);
}

bool Workspace::unique() {
    return setting(set_unique, false);
}

// The area need not have a table open. A bad number throws before selected_ changes.
void Workspace::select(int number) {
    if (number < 1 || number > area_count) {
        throw RuntimeError("work area " + std::to_string(number) + " does not exist");
    }
    selected_ = number;
}

// 0 can stand for "no such alias" because areas are numbered from 1.
int Workspace::area_of(std::string_view alias) const {
    const std::string wanted = upper_case(alias);
    for (const auto& open : areas_) {
        if (open && open->alias() == wanted) {
            return open->number();
        }
    }
    return 0;
}

// The lowest number without a table, or 0 when all areas are taken.
int Workspace::free_area() const {
    for (int number = 1; number <= area_count; ++number) {
        if (!areas_[std::size_t(number - 1)]) {
            return number;
        }
    }
    return 0;
}

// Area n lives in slot n - 1. A number out of range gives nullptr, as an empty area does. The
// pointer is only borrowed: closing the area destroys what it points to.
WorkArea* Workspace::area(int number) {
    if (number < 1 || number > area_count) {
        return nullptr;
    }
    return areas_[std::size_t(number - 1)].get();
}

WorkArea& Workspace::in_use(std::string_view function) {
    WorkArea* open = current();
    if (open == nullptr) {
        throw RuntimeError(std::string(function) + ": work area not in use");
    }
    return *open;
}

std::unique_ptr<DosFile> Workspace::create_file(const std::string& file) {
    Opened created = DosFile::create(cpu(), transfer(), file);
    if (!created.file) {
        throw RuntimeError("cannot create " + shown_name(file) + ": " +
                           dos_error_text(created.error));
    }
    return std::move(created.file);
}

void Workspace::remove_file(const std::string& file) {
    DosFile::remove(cpu(), transfer(), file);
}

// A replacement stopped between its renames left the new file, whole, and no old one: it takes
// the name. One stopped before them left both, the new file perhaps cut short: it goes. A table
// and its index of the same name share the temporary name, so one that is the other's is left to
// the other's opening.
void Workspace::recover_replacement(const std::string& file, bool (*looks_right)(DosFile&),
                                    bool (*looks_other)(DosFile&)) {
    const std::string temporary = replace_extension(file, ".$$$");
    Opened found = DosFile::open(cpu(), transfer(), temporary, Access::read_only, Sharing::shared);
    if (!found.file || looks_other(*found.file)) {
        return;
    }
    // The content is judged while the file is open, then the handle is released, because DOS
    // should not delete or rename a file that is still open.
    const bool whole = looks_right(*found.file);
    found.file.reset();
    if (DosFile::exists(cpu(), transfer(), file)) {
        // The old file still has its name, so it is the complete one, and the temporary file goes
        // even if it looks right.
        remove_file(temporary);
    } else if (whole) {
        DosFile::rename(cpu(), transfer(), temporary, file);
    }
}

// The old file stays untouched until `write` has finished. Then `close_old` must drop the caller's
// handle on it, and two renames move the old file to .BAK and the new one into its place. For
// CUST.DBF the names are CUST.$$$ and CUST.BAK. The backup is left on disk after a success.
void Workspace::replace_file(const std::string& file,
                             const std::function<void(std::unique_ptr<DosFile>)>& write,
                             const std::function<void()>& close_old) {
    const std::string temporary = replace_extension(file, ".$$$");
    const std::string backup = replace_extension(file, ".BAK");
    try {
        // The callback owns the new file and must have closed it on return, since it is renamed
        // further down.
        write(create_file(temporary));
    } catch (...) {
        // Nothing has happened to the old file yet and it is still open, so dropping the partial
        // one restores the earlier state.
        remove_file(temporary);
        throw;
    }
    close_old();
    // A DOS rename fails when the target name exists, so the backup of an earlier replacement has
    // to go first.
    remove_file(backup);
    if (const std::uint16_t error = DosFile::rename(cpu(), transfer(), file, backup)) {
        remove_file(temporary);
        throw RuntimeError("cannot rename " + file + ": " + dos_error_text(error));
    }
    if (const std::uint16_t error = DosFile::rename(cpu(), transfer(), temporary, file)) {
        // The old file is already under .BAK here; giving it its name back leaves a table or index
        // to open. The temporary file stays, and the next opening removes it through
        // recover_replacement.
        DosFile::rename(cpu(), transfer(), backup, file);
        throw RuntimeError("cannot rename " + temporary + ": " + dos_error_text(error));
    }
}

// Returns nullptr only when the file exists but its opening was refused, which `use` reports as a
// network error; other failures to open the table throw.
std::unique_ptr<Table> Workspace::open_table(const std::string& file, Sharing sharing,
                                             Access access) {
    // Has to come before the open: after an interrupted replacement the table may exist only under
    // its temporary name.
    recover_replacement(file, looks_like_table, looks_like_index);
    Opened table = DosFile::open(cpu(), transfer(), file, access, sharing);
    if (!table.file) {
        if (sharing_refused(table.error) && DosFile::exists(cpu(), transfer(), file)) {
            return nullptr;
        }
        throw RuntimeError("cannot open " + shown_name(file) + ": " + dos_error_text(table.error));
    }
    std::array<std::uint8_t, 1> version{};
    // The version byte alone decides whether a .DBT file is looked for beside the table. A table
    // without memos gets a null memo file.
    table.file->read(0, version);
    Opened memo;
    if (version[0] == dbf::version_with_memo) {
        memo = DosFile::open(cpu(), transfer(), replace_extension(file, ".DBT"), access, sharing);
    }
    return std::make_unique<Table>(std::move(table.file), std::move(memo.file));
}

// Unlike open_table, a sharing refusal throws here too, so the result is never null.
std::unique_ptr<NtxIndex> Workspace::open_index(const std::string& file, Sharing sharing,
                                                Access access) {
    recover_replacement(file, looks_like_index, looks_like_table);
    Opened index = DosFile::open(cpu(), transfer(), file, access, sharing);
    if (!index.file) {
        throw RuntimeError("cannot open " + shown_name(file) + ": " + dos_error_text(index.error));
    }
    return std::make_unique<NtxIndex>(std::move(index.file));
}

// The key and condition texts come from the index file's own definition. They have to be read
// before `index` is moved into the result, which leaves the pointer null.
OpenIndex Workspace::index_from(std::unique_ptr<NtxIndex> index) {
    OpenIndex open;
    open.key = expression_of(index->definition().expression);
    if (!index->definition().condition.empty()) {
        open.condition = condition_of(index->definition().condition);
    }
    open.index = std::move(index);
    return open;
}

// Returns false, with net_error_ set, only when the table is refused because of sharing. The
// selected area is then empty, for its former table was closed before the new one was tried.
bool Workspace::use(const UseOptions& options) {
    net_error_ = false;
    if (options.new_area) {
        const int number = free_area();
        if (number == 0) {
            throw RuntimeError("no free work area");
        }
        selected_ = number;
    }
    // Closing before the alias check lets a table be opened again in its own area: its old alias
    // is free by then.
    close_current();
    const std::string file = with_extension(options.file, ".DBF");
    const std::string alias = options.alias.empty() ? base_name(file) : upper_case(options.alias);
    if (area_of(alias) != 0) {
        throw RuntimeError("alias already in use: " + shown_name(alias));
    }
    // An explicit choice in the options wins; only without one does the SET EXCLUSIVE setting
    // decide.
    const Sharing sharing =
        options.shared.value_or(!exclusive()) ? Sharing::shared : Sharing::exclusive;
    const Access access = options.read_only ? Access::read_only : Access::read_write;
    auto table = open_table(file, sharing, access);
    if (!table) {
        net_error_ = true;
        return false;
    }
    areas_[std::size_t(selected_ - 1)] =
        std::make_unique<WorkArea>(*this, selected_, alias, std::move(table), sharing, access);
    return true;
}

// The flush writes the buffered record, header and index pages while the area still exists.
// selected_ keeps its number, now an empty area.
void Workspace::close_current() {
    auto& slot = areas_[std::size_t(selected_ - 1)];
    if (slot) {
        slot->flush();
        slot.reset();
    }
}

// close_current works on the selected area, so each is selected in turn. Area 1 is selected
// afterwards, whichever was before.
void Workspace::close_all() {
    for (int number = 1; number <= area_count; ++number) {
        selected_ = number;
        close_current();
    }
    selected_ = 1;
}

void Workspace::commit_all() {
    for (auto& open : areas_) {
        if (open) {
            open->flush();
        }
    }
}

// The index is opened with the table's own sharing and access, so a read-only or shared table does
// not get an index opened more strictly or more freely.
void Workspace::set_index(std::string_view file) {
    WorkArea& area = in_use("SET INDEX");
    const Sharing sharing = area.shared() ? Sharing::shared : Sharing::exclusive;
    const Access access = area.read_only() ? Access::read_only : Access::read_write;
    OpenIndex open = index_from(open_index(with_extension(file, ".NTX"), sharing, access));
    area.add_index(std::move(open.index), std::move(open.key), std::move(open.condition));
    area.go_top();
}

// Takes the key and condition as ready closures or as text. The text is stored in the definition
// in either case, since index_from can rebuild the closures only from it.
void Workspace::create_index(const IndexOptions& options) {
    WorkArea& area = in_use("INDEX ON");
    const std::string file = with_extension(options.file, ".NTX");
    Expression key = options.key ? options.key : expression_of(options.key_text);
    Condition condition = options.condition                ? options.condition
                          : options.condition_text.empty() ? Condition()
                                                           : condition_of(options.condition_text);
    // The key of record 1 serves as the sample that fixes the type and length for the whole index.
    area.go_to(1);
    const Value sample = in_area(area, key);
    IndexDefinition definition;
    definition.expression = options.key_text;
    definition.condition = options.condition_text;
    definition.unique = options.unique;
    if (sample.is_numeric()) {
        const Numeric& number = sample.as_numeric();
        // Decimals are held to 0 to 15, and the key is as long as the number is when shown: a
        // sample shown in 10 characters with 2 decimals gives length 10 and decimals 2.
        definition.decimals = std::uint8_t(std::clamp(number.decimals, 0, 15));
        const std::string shown = format_number(number);
        definition.key_length = std::uint16_t(shown.size());
    } else {
        // Types not named here keep length 0 and are refused below, as is an empty character key.
        // A character sample of 30 gives a key length of 30.
        std::size_t length = sample.is_character() ? sample.as_character().size() : 0;
        if (sample.is_date()) {
            length = 8;
        } else if (sample.is_logical()) {
            length = 1;
        }
        // Checked before clear_indexes, so a key that cannot be used leaves the open indexes in
        // place.
        if (length == 0 || length > ntx::longest_key) {
            throw RuntimeError("key of " + std::to_string(length) +
                               " characters: an index key holds 1 to 256");
        }
        definition.key_length = std::uint16_t(length);
    }
    // The new index becomes the area's only one, and the old ones are let go before the file is
    // created, which may have the name of one of them.
    area.clear_indexes();
    auto index = std::make_unique<NtxIndex>(create_file(file), definition);
    area.add_index(std::move(index), std::move(key), std::move(condition));
    area.fill_index(area.indexes().back());
    area.go_top();
}

// Rebuilds each open index into a new file and swaps it in, so the old index stays whole until its
// successor is complete.
void Workspace::reindex() {
    WorkArea& area = in_use("REINDEX");
    area.flush();
    const Sharing sharing = area.shared() ? Sharing::shared : Sharing::exclusive;
    const Access access = area.read_only() ? Access::read_only : Access::read_write;
    for (OpenIndex& open : area.indexes()) {
        // Name and definition are copied, as the index they come from is destroyed before the
        // renames and both are needed around that point.
        const std::string file = open.index->name();
        const IndexDefinition definition = open.index->definition();
        replace_file(
            file,
            [&](std::unique_ptr<DosFile> temporary) {
                OpenIndex fresh;
                fresh.index = std::make_unique<NtxIndex>(std::move(temporary), definition);
                fresh.key = open.key;
                fresh.condition = open.condition;
                area.fill_index(fresh);
            },
            [&] { open.index.reset(); });
        // Only the index object is replaced; `open` keeps its key and condition, which is why
        // `fresh` was given copies.
        open.index = open_index(file, sharing, access);
    }
    area.go_top();
}

// Writes the records that stay into a new file and reopens the area on it. Exclusive use is
// required because the records get new numbers and the file itself is exchanged.
void Workspace::pack() {
    WorkArea& area = in_use("PACK");
    if (area.shared() || area.read_only()) {
        throw RuntimeError("PACK needs " + area.alias() + " open exclusively");
    }
    // Pending changes must reach the file first, because the header is read from it next and the
    // records are taken from the table.
    area.flush();
    const std::string file = area.table().name();
    const std::uint32_t header_length = area.table().header_length();
    // The header is carried over whole, field descriptions included; only its date and record
    // count are changed below.
    std::string header(header_length, '\0');
    ClosedArea closed;
    area.table().file().read(0, {reinterpret_cast<std::uint8_t*>(header.data()), header.size()});
    replace_file(
        file,
        [&](std::unique_ptr<DosFile> temporary) {
            std::uint32_t kept = 0;
            std::string batch;
            // Records start right after the header, each batch where the last one ended. With a
            // header of 98 bytes and records of 40, a full batch is 10240 bytes and the second
            // starts at 10338.
            std::uint32_t position = header_length;
            const auto write_batch = [&] {
                temporary->write(position, bytes_of(batch));
                position += std::uint32_t(batch.size());
                batch.clear();
            };
            area.each_live_record([&](std::string& record) {
                batch += record;
                if (++kept % copy_batch_records == 0) {
                    write_batch();
                }
            });
            // The end mark goes out with the last, partly filled batch. When no record stays, the
            // batch holds just the mark.
            batch.push_back(char(dbf::file_end));
            write_batch();
            const UpdateDate date = today();
            auto* front = reinterpret_cast<std::uint8_t*>(header.data());
            front[update_at] = std::uint8_t(date.year - base_year);
            front[update_at + 1] = std::uint8_t(date.month);
            front[update_at + 2] = std::uint8_t(date.day);
            write32(front + count_at, kept);
            // Written last, because the number of records kept is known only after the pass over
            // the table.
            temporary->write(0, bytes_of(header));
        },
        [&] { closed = take_area(area.number()); });
    // The area opens the new table; its indexes are built again from it.
    auto table = open_table(file, Sharing::exclusive, Access::read_write);
    // take_area has destroyed the old WorkArea by now, so `area` must not be used from here on;
    // number, alias and indexes come from `closed`.
    auto& slot = areas_[std::size_t(closed.number - 1)];
    slot = std::make_unique<WorkArea>(*this, closed.number, closed.alias, std::move(table),
                                      Sharing::exclusive, Access::read_write);
    for (OpenIndex& open : closed.indexes) {
        slot->add_index(std::move(open.index), std::move(open.key), std::move(open.condition));
    }
    // The index entries still hold the old record numbers: with record 2 removed, the former
    // record 5 is now 4.
    slot->rebuild_indexes();
}

// Alias and indexes are taken out before the reset destroys the area, so the index files stay
// open. Nothing is flushed here; pack does that beforehand.
Workspace::ClosedArea Workspace::take_area(int number) {
    auto& slot = areas_[std::size_t(number - 1)];
    ClosedArea closed{number, slot->alias(), std::move(slot->indexes())};
    slot.reset();
    return closed;
}

void Workspace::zap() {
    in_use("ZAP").zap();
}

// The structure is checked before any file is created, so a bad one leaves nothing on disk. The
// new table is not opened in a work area.
void Workspace::create_table(std::string_view file, const std::vector<FieldLayout>& fields) {
    check_structure(fields);
    const std::string name = with_extension(file, ".DBF");
    const bool memo = std::ranges::any_of(
        fields, [](const FieldLayout& field) { return field.type == FieldType::memo; });
    auto table = create_file(name);
    std::unique_ptr<DosFile> memo_file;
    if (memo) {
        memo_file = create_file(replace_extension(name, ".DBT"));
    }
    Table::write_new(*table, memo_file.get(), fields, today());
}

void Workspace::copy_structure(std::string_view file) {
    create_table(file, in_use("COPY STRUCTURE").table().structure());
}

// An empty field list means all fields. The copy has them in the order of the source, not of the
// list, and the names in the list must be in upper case to match.
void Workspace::copy_to(std::string_view file, const std::vector<std::string>& fields,
                        const Scope& scope) {
    WorkArea& source = in_use("COPY TO");
    std::vector<FieldLayout> structure;
    for (const FieldLayout& field : source.table().structure()) {
        if (fields.empty() || std::ranges::find(fields, upper_case(field.name)) != fields.end()) {
            structure.push_back(field);
        }
    }
    const std::string name = with_extension(file, ".DBF");
    create_table(name, structure);
    const int from = selected_;
    const int to = free_area();
    if (to == 0) {
        throw RuntimeError("no free work area");
    }
    // `use` opens into the selected area, so the free one is selected just for that and the source
    // again before the loop.
    selected_ = to;
    UseOptions target;
    target.file = name;
    // The area number keeps the alias apart from that of another copy under way: area 3 gives
    // "__COPY3".
    target.alias = "__COPY" + std::to_string(to);
    target.shared = false;
    use(target);
    WorkArea& copy = *current();
    selected_ = from;
    try {
        source.for_each(scope, [&] {
            copy.append_blank();
            for (std::size_t i = 0; i < structure.size(); ++i) {
                // field_position counts from 1 and field from 0, hence the - 1. The result cannot
                // be 0 here, as the structure was drawn from the source itself.
                copy.set_field(i, source.field(source.field_position(structure[i].name) - 1));
            }
            // A new record starts without the deletion mark, so the mark is copied separately from
            // the fields.
            if (source.deleted()) {
                copy.set_deleted(true);
            }
            copy.commit();
        });
    } catch (...) {
        areas_[std::size_t(to - 1)].reset();
        throw;
    }
    areas_[std::size_t(to - 1)].reset();
}

// Reads the other table, shared and read-only, through a free area. That area stays selected
// during the loop, and the target is selected again whether the loop ends or throws. Deletion
// marks are not carried over, unlike in copy_to.
void Workspace::append_from(std::string_view file, const std::vector<std::string>& fields,
                            const Scope& scope) {
    WorkArea& target = in_use("APPEND FROM");
    const int into = selected_;
    const int from = free_area();
    if (from == 0) {
        throw RuntimeError("no free work area");
    }
    selected_ = from;
    UseOptions source_options;
    source_options.file = with_extension(file, ".DBF");
    source_options.alias = "__FROM" + std::to_string(from);
    source_options.shared = true;
    source_options.read_only = true;
    if (!use(source_options)) {
        selected_ = into;
        throw RuntimeError("cannot open " + source_options.file + ": in use");
    }
    WorkArea& source = *current();
    try {
        source.for_each(scope, [&] {
            target.append_blank();
            // Fields are matched by name, not position. One that the source lacks, the list leaves
            // out or the source has with another type is not set and stays as append_blank left
            // it.
            for (const Field& field : target.table().fields()) {
                const std::size_t position = source.field_position(field.name);
                const bool wanted =
                    fields.empty() || std::ranges::find(fields, field.name) != fields.end();
                // The test for 0 has to come first, since position - 1 is used as an index right
                // after it.
                if (position != 0 && wanted &&
                    source.table().fields()[position - 1].type == field.type) {
                    target.set_field(target.field_position(field.name) - 1,
                                     source.field(position - 1));
                }
            }
            target.commit();
        });
    } catch (...) {
        areas_[std::size_t(from - 1)].reset();
        selected_ = into;
        throw;
    }
    areas_[std::size_t(from - 1)].reset();
    selected_ = into;
}

} // namespace runtime::database
