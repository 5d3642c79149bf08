/*
 * Moves a record pointer through a table, by record number or along a controlling index, and keeps
 * the current record in a buffer that takes changes first. load and load_phantom replace that
 * buffer, so go_to, go_top, go_bottom, skip and seek call commit before they move; commit writes
 * the record and then brings the indexes into line. step moves without regard to the filter or the
 * deleted flag, which settle and skip apply on top of it. In a shared table the count and index
 * pages are read afresh where a move starts from an end or a key, and a change needs a lock.
 */
#include "runtime/database/work_area.hpp"

#include "runtime/database/keys.hpp"
#include "runtime/database/workspace.hpp"
#include "runtime/interpreter.hpp"

#include <algorithm>
#include <cctype>

namespace runtime::database {

namespace {

// How often a lock that another program holds for a moment (the header while it appends, an
// index while it changes) is asked for again before giving up.
constexpr int brief_lock_attempts = 1000;
// Record locks lie at the base plus the record number, which starts at 1, so the base itself is
// free for the header.
constexpr std::uint32_t header_lock = lock_offset::base;

std::string upper(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return char(std::toupper(c)); });
    return result;
}

// Asks again at once, without a pause between attempts. On false append_blank sets the net error,
// while with_index_locked throws.
bool lock_briefly(DosFile& file, std::uint32_t start) {
    for (int attempt = 0; attempt < brief_lock_attempts; ++attempt) {
        if (file.lock(start, 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

WorkArea::WorkArea(Workspace& workspace, int number, std::string alias,
                   std::unique_ptr<Table> table, Sharing sharing, Access access)
    : workspace_(workspace), number_(number), alias_(std::move(alias)), table_(std::move(table)),
      sharing_(sharing), access_(access) {
    go_top();
}

WorkArea::~WorkArea() {
    try {
        // Flushed first, so that a pending change is written while its lock is still held.
        flush();
        release_locks();
    } catch (const RuntimeError&) {
        // Closing goes on; the area's owner commits first where an error must be seen.
    }
}

// Other programs may append to a shared table. The new count also widens the range of numbers that
// load accepts.
std::uint32_t WorkArea::record_count() {
    if (shared()) {
        table_->read_record_count();
    }
    return table_->record_count();
}

// Overwrites the buffer without writing it, so a pending change must be committed before. A number
// outside 1 to the count leads to the phantom record.
void WorkArea::load(std::uint32_t number) {
    if (number < 1 || number > table_->record_count()) {
        load_phantom();
        return;
    }
    table_->read_record(number, record_);
    record_number_ = number;
    eof_ = false;
    dirty_ = false;
    at_entry_.reset();
    // The held keys were those of the record just left.
    for (OpenIndex& open : indexes_) {
        open.held.reset();
    }
}

// The entry is noted after load, which clears it. step can then go on from it without working out
// the key again.
void WorkArea::load_entry(const IndexEntry& entry) {
    load(entry.record);
    if (!eof_) {
        at_entry_ = entry;
    }
}

// The place past the last record: fields read as blank there, and set_field and set_deleted do
// nothing.
void WorkArea::load_phantom() {
    at_entry_.reset();
    record_ = table_->blank_record();
    record_number_ = table_->record_count() + 1;
    eof_ = true;
    dirty_ = false;
}

bool WorkArea::visible() {
    // The phantom counts as visible, which also stops settle at the end of the file.
    if (eof_) {
        return true;
    }
    if (deleted() && workspace_.hide_deleted()) {
        return false;
    }
    return !filter_ || workspace_.in_area(*this, filter_);
}

// The noted entry belongs to the controlling index; for another one, or after a change or a move
// by number, the key is worked out from the buffer.
std::optional<IndexEntry> WorkArea::current_entry(OpenIndex& open) {
    if (at_entry_ && &open == &indexes_[order_ - 1]) {
        return at_entry_;
    }
    return IndexEntry{key_for(open), record_number_};
}

// One place on or back, hidden records included. Past the last one comes the phantom; before the
// first one the record stays loaded and only bof_ is set.
void WorkArea::step(int direction) {
    OpenIndex* open = order_ == 0 ? nullptr : &indexes_[order_ - 1];
    if (open == nullptr) {
        if (direction > 0) {
            load(record_number_ + 1);
        } else if (record_number_ > 1) {
            load(record_number_ - 1);
        } else {
            bof_ = true;
        }
        return;
    }
    const auto here = current_entry(*open);
    const auto next = direction > 0 ? open->index->after(*here) : open->index->before(*here);
    if (next) {
        load_entry(*next);
    } else if (direction > 0) {
        load_phantom();
    } else {
        bof_ = true;
    }
}

void WorkArea::settle(int direction) {
    while (!eof_ && !bof_ && !visible()) {
        step(direction);
    }
    // bof_ leaves the first record loaded even if it is hidden. When it is, no visible record was
    // found on the way back, and the area ends on the phantom.
    if (bof_ && !visible()) {
        load_phantom();
    }
}

void WorkArea::go_to_entry(const std::optional<IndexEntry>& entry, int direction) {
    if (!entry) {
        load_phantom();
        return;
    }
    load_entry(*entry);
    settle(direction);
}

// visible is not asked, so a record hidden by the filter or its deleted flag can still be reached
// by number.
void WorkArea::go_to(std::uint32_t number) {
    commit();
    record_count();
    load(number);
    bof_ = eof_ && table_->record_count() == 0;
}

void WorkArea::go_top() {
    commit();
    record_count();
    bof_ = false;
    if (NtxIndex* index = controlling_index()) {
        if (shared()) {
            // The pages kept in memory may be older than another program's changes.
            index->forget();
        }
        go_to_entry(index->first(), 1);
    } else {
        load(1);
        settle(1);
    }
    // Both flags are set when there is no visible record, and neither otherwise.
    bof_ = eof_;
    found_ = false;
}

void WorkArea::go_bottom() {
    commit();
    record_count();
    bof_ = false;
    if (NtxIndex* index = controlling_index()) {
        if (shared()) {
            index->forget();
        }
        go_to_entry(index->last(), -1);
    } else {
        load(table_->record_count());
        settle(-1);
    }
    bof_ = eof_;
    found_ = false;
}

void WorkArea::skip(std::int64_t count) {
    commit();
    if (count == 0) {
        if (!eof_) {
            // Skipping 0 reads the record again, which brings in what another program has written
            // to it.
            load(record_number_);
        }
        return;
    }
    bof_ = false;
    const int direction = count > 0 ? 1 : -1;
    for (std::int64_t done = 0; done < (count > 0 ? count : -count); ++done) {
        if (direction > 0) {
            if (eof_) {
                break;
            }
            do {
                step(1);
            } while (!eof_ && !visible());
            continue;
        }
        // From the end of the file, going to the last visible record is itself one step: with five
        // visible records skip(-2) ends on the fourth.
        if (eof_) {
            go_bottom();
            if (eof_) {
                bof_ = true;
                break;
            }
            continue;
        }
        do {
            step(-1);
        } while (!bof_ && !visible());
        // The pointer may have stopped on a hidden record, so go_top looks for the first visible
        // one again. It resets bof_, which is why the flag is set after it.
        if (bof_) {
            go_top();
            bof_ = true;
            break;
        }
    }
}

bool WorkArea::seek(const Value& value, bool soft) {
    commit();
    NtxIndex* index = controlling_index();
    if (index == nullptr) {
        throw RuntimeError("SEEK needs an index in " + alias_);
    }
    if (shared()) {
        index->forget();
    }
    // Without the new count, load would take the entry of a record just appended by another
    // program for one past the end.
    record_count();
    const IndexDefinition& definition = index->definition();
    const std::string key = search_key_of(value, definition.key_length, definition.decimals);
    // Only the length of the search key is compared, so a search key of SM matches the entry
    // SMITH.
    const auto matches = [&](const std::optional<IndexEntry>& entry) {
        return entry && entry->key.compare(0, key.size(), key) == 0;
    };
    auto entry = index->at_or_after(key);
    bof_ = false;
    if (!entry || (!matches(entry) && !soft)) {
        load_phantom();
        found_ = false;
        return false;
    }
    load_entry(*entry);
    // Passing over hidden records can lead beyond the matching keys, so the match is tested again
    // where the pointer comes to rest. A soft seek stays there even without a match.
    settle(1);
    found_ = !eof_ && matches(current_entry(indexes_[order_ - 1]));
    if (!found_ && !soft) {
        load_phantom();
    }
    return found_;
}

Value WorkArea::field(std::size_t index) {
    const Field& field = table_->fields().at(index);
    if (field.type != FieldType::memo) {
        return field_value(field, record_);
    }
    // The pointer is a block number in digits; a blank one is read as 0, which gives the empty
    // text.
    const std::string pointer = record_.substr(field.offset, field.length);
    return Value::character(
        table_->read_memo(std::uint32_t(std::strtoul(pointer.c_str(), nullptr, 10))));
}

void WorkArea::set_field(std::size_t index, const Value& value) {
    const Field& field = table_->fields().at(index);
    if (read_only()) {
        throw RuntimeError("table " + table_->name() + " is open read-only");
    }
    if (eof_) {
        return;
    }
    if (shared() && !file_locked_ && !holds_lock(record_number_)) {
        throw RuntimeError("record " + std::to_string(record_number_) + " of " + alias_ +
                           " is not locked");
    }
    // Must come before the buffer changes: update_indexes finds the old entries by the keys taken
    // here.
    take_held_keys();
    if (field.type == FieldType::memo) {
        if (!value.is_character()) {
            throw RuntimeError("data type error: field " + field.name);
        }
        const std::uint32_t block = table_->write_memo(value.as_character());
        std::string pointer = block == 0 ? std::string() : std::to_string(block);
        // Block 37 becomes eight blanks and 37; the empty text has block 0 and leaves ten blanks.
        pointer.insert(0, dbf::memo_pointer_length - pointer.size(), ' ');
        record_.replace(field.offset, field.length, pointer);
    } else {
        put_field_value(field, value, record_);
    }
    dirty_ = true;
}

// Counts from 1, so that 0 can say there is no such field, while field and set_field count from 0.
std::size_t WorkArea::field_position(std::string_view name) const {
    const std::string wanted = upper(name);
    const auto& fields = table_->fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == wanted) {
            return i + 1;
        }
    }
    return 0;
}

void WorkArea::take_held_keys() {
    at_entry_.reset();
    // After the first change the indexes still hold the keys from before it, so a second change
    // must not replace them with keys of the unsaved buffer.
    if (dirty_) {
        return;
    }
    for (OpenIndex& open : indexes_) {
        open.held = included(open) ? std::optional(key_for(open)) : std::nullopt;
    }
}

void WorkArea::append_blank() {
    if (read_only()) {
        throw RuntimeError("table " + table_->name() + " is open read-only");
    }
    commit();
    if (shared()) {
        if (!lock_briefly(table_->file(), header_lock)) {
            workspace_.set_net_error(true);
            return;
        }
        table_->read_record_count();
    }
    std::uint32_t number = 0;
    try {
        // A shared table gets the blank record and its count at once, under the header lock, so
        // that two programs cannot take the same number. Otherwise the number is only reserved,
        // and commit writes the record.
        number = shared() ? table_->append(table_->blank_record(), workspace_.today())
                          : table_->reserve_record();
    } catch (...) {
        if (shared()) {
            table_->file().unlock(header_lock, 1);
        }
        throw;
    }
    if (shared()) {
        table_->file().unlock(header_lock, 1);
        if (!file_locked_) {
            // The new record's lock takes the place of the record locks held so far.
            unlock();
            workspace_.set_net_error(!lock_record(number));
        }
    }
    record_ = table_->blank_record();
    record_number_ = number;
    eof_ = false;
    bof_ = false;
    // The indexes have no entry for the new record yet; with no held key, commit only inserts.
    for (OpenIndex& open : indexes_) {
        open.held.reset();
    }
    // Written with its first change, or when the pointer moves on.
    dirty_ = true;
}

void WorkArea::set_deleted(bool deleted) {
    if (read_only()) {
        throw RuntimeError("table " + table_->name() + " is open read-only");
    }
    if (eof_) {
        return;
    }
    if (shared() && !file_locked_ && !holds_lock(record_number_)) {
        throw RuntimeError("record " + std::to_string(record_number_) + " of " + alias_ +
                           " is not locked");
    }
    take_held_keys();
    record_[0] = deleted ? dbf::deleted_flag : dbf::live_flag;
    dirty_ = true;
}

void WorkArea::commit() {
    if (!dirty_) {
        return;
    }
    table_->write_record(record_number_, record_);
    update_indexes();
    // Cleared last, so that after a failed write or index change the record still counts as
    // pending.
    dirty_ = false;
}

// The record goes first, as its commit changes index pages. The count of reserved records reaches
// the file with the header after it.
void WorkArea::flush() {
    commit();
    if (!read_only()) {
        table_->flush_header(workspace_.today());
    }
    for (OpenIndex& open : indexes_) {
        open.index->flush();
    }
}

template <typename Work> auto WorkArea::with_index_locked(OpenIndex& open, Work&& work) {
    if (!shared()) {
        return work();
    }
    DosFile& file = open.index->file();
    if (!lock_briefly(file, lock_offset::base)) {
        throw RuntimeError("index " + open.index->name() + " stays locked by another program");
    }
    try {
        // Forgetting, changing and flushing all happen under one lock: the change is made to the
        // pages as the last program left them, and is in the file before another can take the
        // lock.
        open.index->forget();
        work();
        open.index->flush();
    } catch (...) {
        file.unlock(lock_offset::base, 1);
        throw;
    }
    file.unlock(lock_offset::base, 1);
}

// Compares the key from before the change with the one from now. SMITH changed to SMYTH is removed
// and inserted, a record that no longer meets the condition is only removed, and one that newly
// meets it is only inserted.
void WorkArea::update_indexes() {
    for (OpenIndex& open : indexes_) {
        const std::optional<std::string> key =
            included(open) ? std::optional(key_for(open)) : std::nullopt;
        if (key == open.held) {
            continue;
        }
        with_index_locked(open, [&] {
            if (open.held) {
                open.index->remove({*open.held, record_number_});
            }
            if (key) {
                open.index->insert({*key, record_number_});
            }
        });
        // Noted for each index as it is done, so a commit tried again after a failure passes over
        // those already changed.
        open.held = key;
    }
}

// The first value worked out fixes the key's type for as long as the index is open; a later one of
// another type is an error, as its bytes would not sort among the rest.
std::string WorkArea::key_for(OpenIndex& open) {
    const Value value = workspace_.in_area(*this, open.key);
    if (open.key_type && *open.key_type != value.type()) {
        throw RuntimeError("the key of " + open.index->name() + " changed its type");
    }
    open.key_type = value.type();
    const IndexDefinition& definition = open.index->definition();
    return key_of(value, definition.key_length, definition.decimals);
}

bool WorkArea::included(OpenIndex& open) {
    if (!open.condition) {
        return true;
    }
    return workspace_.in_area(*this, open.condition);
}

// The first index opened becomes the controlling one; later ones leave the order alone. No entries
// are made here.
void WorkArea::add_index(std::unique_ptr<NtxIndex> index, Expression key, Condition condition) {
    commit();
    at_entry_.reset();
    indexes_.push_back({std::move(index), std::move(key), std::move(condition), {}, {}});
    if (indexes_.size() == 1) {
        order_ = 1;
    }
}

void WorkArea::clear_indexes() {
    flush();
    for (OpenIndex& open : indexes_) {
        open.index->flush();
    }
    at_entry_.reset();
    indexes_.clear();
    order_ = 0;
}

void WorkArea::set_order(std::size_t order) {
    commit();
    // The noted entry belongs to the index that was in control until now.
    at_entry_.reset();
    // Orders count from 1; 0, or a number past the last index, means record order.
    order_ = order <= indexes_.size() ? order : 0;
}

NtxIndex* WorkArea::controlling_index() {
    return order_ == 0 ? nullptr : indexes_[order_ - 1].index.get();
}

// Reads every record through load, deleted and filtered ones included, and so leaves the pointer
// wherever the last one was.
void WorkArea::fill_index(OpenIndex& open) {
    commit();
    const std::uint32_t count = record_count();
    std::vector<IndexEntry> entries;
    entries.reserve(count);
    for (std::uint32_t number = 1; number <= count; ++number) {
        load(number);
        if (included(open)) {
            entries.push_back({key_for(open), number});
        }
    }
    // Sorts by key, then record: B of record 1, A of 3 and A of 2 become A 2, A 3, B 1, and a
    // unique index keeps A 2 and B 1.
    std::ranges::sort(entries);
    if (open.index->definition().unique) {
        // Of each key the entry of the lowest record stays.
        const auto repeated =
            std::unique(entries.begin(), entries.end(),
                        [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; });
        entries.erase(repeated, entries.end());
    }
    open.index->build(entries);
}

void WorkArea::rebuild_indexes() {
    commit();
    for (OpenIndex& open : indexes_) {
        fill_index(open);
    }
    go_top();
}

// The pointer does not move, so a record the new filter hides stays current until the next move.
void WorkArea::set_filter(Condition condition, std::string text) {
    filter_ = std::move(condition);
    filter_text_ = std::move(text);
}

void WorkArea::clear_filter() {
    filter_ = nullptr;
    filter_text_.clear();
}

void WorkArea::for_each(const Scope& scope, const std::function<void()>& action) {
    if (scope.record) {
        go_to(*scope.record);
        if (!eof_ && (!scope.for_condition || workspace_.in_area(*this, scope.for_condition))) {
            action();
        }
        return;
    }
    // With a rest, a count or a while condition the work starts at the current record, otherwise
    // at the top.
    if (!scope.rest && !scope.next && !scope.while_condition) {
        go_top();
    }
    // The count takes in the records passed over by the for condition: of the next 5 with 2 that
    // meet it, the action runs for 2.
    for (std::uint32_t done = 0; !eof_ && (!scope.next || done < *scope.next); ++done) {
        if (scope.while_condition && !workspace_.in_area(*this, scope.while_condition)) {
            break;
        }
        if (!scope.for_condition || workspace_.in_area(*this, scope.for_condition)) {
            action();
        }
        // Commits what the action changed before moving. If it changed the controlling key, the
        // next record is the one after the new key.
        skip(1);
    }
}

bool WorkArea::locate(const Scope& scope) {
    // Kept so that continue_locate can search on with the same conditions.
    located_ = scope;
    if (scope.record) {
        go_to(*scope.record);
    } else if (!scope.rest && !scope.next && !scope.while_condition) {
        go_top();
    }
    for (std::uint32_t done = 0; !eof_ && (!scope.next || done < *scope.next); ++done) {
        if (scope.while_condition && !workspace_.in_area(*this, scope.while_condition)) {
            break;
        }
        if (!scope.for_condition || workspace_.in_area(*this, scope.for_condition)) {
            found_ = true;
            return true;
        }
        if (scope.record) {
            break;
        }
        skip(1);
    }
    found_ = false;
    // A search that fails ends on the phantom, but one for a single record stays on that record.
    if (!eof_ && !scope.record) {
        load_phantom();
    }
    return false;
}

bool WorkArea::continue_locate() {
    if (eof_) {
        found_ = false;
        return false;
    }
    // Steps off the record found before, which would otherwise be found again. The rest flag keeps
    // locate from going back to the top.
    skip(1);
    Scope rest = located_;
    rest.record.reset();
    rest.rest = true;
    return locate(rest);
}

bool WorkArea::holds_lock(std::uint32_t number) const {
    return std::ranges::find(locked_records_, number) != locked_records_.end();
}

bool WorkArea::lock_record(std::uint32_t number) {
    // Without sharing, or with the whole file locked, no lock of its own is needed, and none is
    // noted for release.
    if (!shared() || file_locked_ || holds_lock(number)) {
        return true;
    }
    if (!table_->file().lock(lock_offset::base + number, 1)) {
        return false;
    }
    locked_records_.push_back(number);
    // Another program may have changed the record before the lock was granted, so it is read
    // again, unless that would lose a pending change.
    if (number == record_number_ && !dirty_) {
        load(number);
    }
    return true;
}

bool WorkArea::lock_file() {
    if (!shared() || file_locked_) {
        return true;
    }
    // Commits and gives up the record locks first; if the file lock is then refused, they are gone
    // as well.
    unlock();
    if (!table_->file().lock(lock_offset::base, lock_offset::file_length)) {
        return false;
    }
    file_locked_ = true;
    if (!dirty_) {
        table_->read_record_count();
        load(record_number_);
    }
    return true;
}

void WorkArea::unlock(std::optional<std::uint32_t> number) {
    // The change must be written while the lock still covers it.
    commit();
    if (number) {
        if (holds_lock(*number)) {
            table_->file().unlock(lock_offset::base + *number, 1);
            std::erase(locked_records_, *number);
        }
        return;
    }
    release_locks();
}

// Does not commit: unlock and the destructor see to pending changes first.
void WorkArea::release_locks() {
    for (const std::uint32_t number : locked_records_) {
        table_->file().unlock(lock_offset::base + number, 1);
    }
    locked_records_.clear();
    if (file_locked_) {
        table_->file().unlock(lock_offset::base, lock_offset::file_length);
        file_locked_ = false;
    }
}

void WorkArea::zap() {
    if (shared() || read_only()) {
        throw RuntimeError("ZAP needs " + alias_ + " open exclusively");
    }
    // Clears the pending change before the cut; otherwise the commit in rebuild_indexes would
    // write the record back into the emptied table.
    commit();
    table_->cut_to(0, workspace_.today());
    rebuild_indexes();
}

// Reads past the buffer, so the pointer and current record stay where they are, and the filter is
// not applied. The string handed to take is used again for the next record, so what is to be kept
// must be copied.
void WorkArea::each_live_record(const std::function<void(std::string&)>& take) {
    commit();
    std::string record;
    const std::uint32_t count = record_count();
    for (std::uint32_t number = 1; number <= count; ++number) {
        table_->read_record(number, record);
        if (record[0] != dbf::deleted_flag) {
            take(record);
        }
    }
}

} // namespace runtime::database
