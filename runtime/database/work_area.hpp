#pragma once
// One work area: an open table, its indexes (the first of the order list is the controlling one
// unless SET ORDER says otherwise), the record pointer with EOF, BOF and FOUND, the record
// buffer of the run time's own, the filter, and the locks held in shared mode.
//
// The buffer holds the current record; changes go to the table when the pointer moves, on
// commit and on close, and the indexes follow them then: the key each index had for the record
// is taken out and its new one put in.
#include "runtime/database/ntx_index.hpp"
#include "runtime/database/table.hpp"
#include "runtime/value.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace runtime::database {

class Workspace;

using Condition = std::function<bool()>;
using Expression = std::function<Value()>;

// The records a command works on: ALL, NEXT n, RECORD n, REST, FOR and WHILE.
struct Scope {
    Condition for_condition;   // empty: every record
    Condition while_condition; // empty: no end before the last
    std::optional<std::uint32_t> next;
    std::optional<std::uint32_t> record;
    bool rest = false;
};

// The offsets the family's programs lock in shared use: a record at the base plus its number,
// the whole file from the base on for a file lock (and the header, record 0, while appending),
// an index at the base of its own file while it changes.
namespace lock_offset {
inline constexpr std::uint32_t base = 1'000'000'000;
inline constexpr std::uint32_t file_length = 1'000'000'000;
} // namespace lock_offset

struct OpenIndex {
    std::unique_ptr<NtxIndex> index;
    Expression key;
    Condition condition;             // empty: every record
    std::optional<Type> key_type;    // fixed by the first key
    std::optional<std::string> held; // the key the buffer's record has in the index
};

class WorkArea {
  public:
    WorkArea(Workspace& workspace, int number, std::string alias, std::unique_ptr<Table> table,
             Sharing sharing, Access access);
    ~WorkArea();
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    int number() const { return number_; }
    const std::string& alias() const { return alias_; }
    Table& table() { return *table_; }
    bool shared() const { return sharing_ == Sharing::shared; }
    bool read_only() const { return access_ == Access::read_only; }

    // The record pointer.
    std::uint32_t record_number() const { return record_number_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool found() const { return found_; }
    void set_found(bool found) { found_ = found; }
    std::uint32_t record_count();
    void go_to(std::uint32_t number);
    void go_top();
    void go_bottom();
    void skip(std::int64_t count);
    // SEEK: found, or the next key with soft seeking, else the end.
    bool seek(const Value& value, bool soft);

    // The record.
    bool deleted() const { return record_[0] == dbf::deleted_flag; }
    Value field(std::size_t index);
    void set_field(std::size_t index, const Value& value);
    // 0 when there is no field of the name.
    std::size_t field_position(std::string_view name) const;
    void append_blank();
    void set_deleted(bool deleted);
    // The buffer to the table and the indexes (when the pointer moves).
    void commit();
    // And the header and the changed index pages too (DBCOMMIT, close, exit).
    void flush();

    // Indexes.
    void add_index(std::unique_ptr<NtxIndex> index, Expression key, Condition condition);
    void clear_indexes();
    std::size_t index_count() const { return indexes_.size(); }
    // 0: natural order.
    std::size_t order() const { return order_; }
    void set_order(std::size_t order);
    NtxIndex* controlling_index();
    // Every open index emptied and filled again from the table.
    void rebuild_indexes();
    // Fills a new, empty index from the records of the table.
    void fill_index(OpenIndex& open);
    std::vector<OpenIndex>& indexes() { return indexes_; }

    // The filter and SET DELETED decide which records the pointer stops at.
    void set_filter(Condition condition, std::string text);
    void clear_filter();
    const std::string& filter_text() const { return filter_text_; }

    // Every record of the scope that meets its conditions, the pointer on it.
    void for_each(const Scope& scope, const std::function<void()>& action);
    // LOCATE and CONTINUE.
    bool locate(const Scope& scope);
    bool continue_locate();

    // Shared use: region locks through DOS.
    bool lock_record(std::uint32_t number);
    bool lock_file();
    void unlock(std::optional<std::uint32_t> number = std::nullopt);
    bool file_locked() const { return file_locked_; }
    bool holds_lock(std::uint32_t number) const;

    // Zap and pack in the table's own file.
    void zap();
    // The records that stay, as a new table writes them: in the order of the file.
    void each_live_record(const std::function<void(std::string&)>& take);

  private:
    void load(std::uint32_t number);
    void load_phantom();
    bool visible();
    // From the current record on, in `direction`, to the first visible one.
    void settle(int direction);
    void step(int direction);
    std::optional<IndexEntry> current_entry(OpenIndex& open);
    void take_held_keys();
    void update_indexes();
    std::string key_for(OpenIndex& open);
    bool included(OpenIndex& open);
    void go_to_entry(const std::optional<IndexEntry>& entry, int direction);
    void load_entry(const IndexEntry& entry);
    template <typename Work> auto with_index_locked(OpenIndex& open, Work&& work);
    void release_locks();

    Workspace& workspace_;
    int number_;
    std::string alias_;
    std::unique_ptr<Table> table_;
    Sharing sharing_;
    Access access_;
    std::string record_;
    std::uint32_t record_number_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    bool found_ = false;
    bool dirty_ = false;
    std::vector<OpenIndex> indexes_;
    std::size_t order_ = 0;
    // The controlling index's entry the pointer came to the record by, while the record is as
    // it was: the next step starts from it without evaluating the key again.
    std::optional<IndexEntry> at_entry_;
    Condition filter_;
    std::string filter_text_;
    Scope located_;
    std::vector<std::uint32_t> locked_records_;
    bool file_locked_ = false;
};

} // namespace runtime::database
