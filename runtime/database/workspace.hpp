#pragma once
// The run time's databases: 250 work areas, the selected one, aliases, NETERR(), and the
// commands that open, make, copy and rebuild tables and indexes. Every byte goes through DOS.
//
// PACK and REINDEX never lose data: the new file is written as NAME.$$$, the old one renamed to
// NAME.BAK and the new one to its name (DOS refuses to rename onto an existing name); opening
// a table or an index finishes such a replacement that it finds half done (the old name gone:
// the new file takes it) or undoes it (the old name there: the new file goes).
#include "runtime/database/field_names.hpp"
#include "runtime/database/work_area.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {
class Runtime;
}

namespace runtime::database {

struct UseOptions {
    std::string file;
    std::string alias;          // empty: the file's name
    bool new_area = false;      // the lowest free area rather than the selected one
    std::optional<bool> shared; // empty: as SET EXCLUSIVE says
    bool read_only = false;
};

struct IndexOptions {
    std::string file;
    std::string key_text;
    Expression key; // empty: the text, evaluated as a macro
    std::string condition_text;
    Condition condition; // empty: the text, or every record
    bool unique = false;
};

class Workspace {
  public:
    static constexpr int area_count = 250;

    explicit Workspace(Runtime& runtime);
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The settings as SET() gives them: DELETED hides deleted records, SOFTSEEK, EXCLUSIVE (on
    // unless set off) for a USE that says neither.
    bool hide_deleted();
    bool soft_seek();
    bool exclusive();
    bool unique(); // SET UNIQUE: INDEX ON without UNIQUE
    Runtime& runtime() { return runtime_; }
    // What the language's names reach.
    FieldNames& field_names() { return field_names_; }

    // Areas, numbered from 1.
    int selected() const { return selected_; }
    void select(int number);
    // The area of an alias, 0 when none has it.
    int area_of(std::string_view alias) const;
    // The lowest area not in use, 0 when all are.
    int free_area() const;
    WorkArea* area(int number);
    WorkArea* current() { return area(selected_); }
    // The current area, or a RuntimeError when none is open there.
    WorkArea& in_use(std::string_view function);
    // Runs `work` with the area selected, as key and filter expressions run.
    template <typename Work> auto in_area(WorkArea& area, Work&& work) {
        const int before = selected_;
        selected_ = area.number();
        struct Restore {
            int& selected;
            int before;
            ~Restore() { selected = before; }
        } restore{selected_, before};
        return work();
    }

    // USE: false with NETERR() set when another has the file open in a way that excludes this.
    bool use(const UseOptions& options);
    void close_current();
    void close_all();
    void commit_all();
    bool net_error() const { return net_error_; }
    void set_net_error(bool error) { net_error_ = error; }

    void set_index(std::string_view file);
    void create_index(const IndexOptions& options);
    void reindex();
    void pack();
    void zap();

    void create_table(std::string_view file, const std::vector<FieldSpec>& fields);
    void copy_structure(std::string_view file);
    // COPY TO and APPEND FROM: fields of the same name, the records of the scope.
    void copy_to(std::string_view file, const std::vector<std::string>& fields, const Scope& scope);
    void append_from(std::string_view file, const std::vector<std::string>& fields,
                     const Scope& scope);

    // A key or condition text compiled for evaluation in the area it is evaluated in.
    Expression expression_of(std::string text);
    Condition condition_of(std::string text);
    UpdateDate today();
    TransferArea transfer();
    guest::Processor& cpu();

  private:
    std::unique_ptr<Table> open_table(const std::string& file, Sharing sharing, Access access);
    std::unique_ptr<NtxIndex> open_index(const std::string& file, Sharing sharing, Access access);
    void recover_replacement(const std::string& file, bool (*looks_right)(DosFile&),
                             bool (*looks_other)(DosFile&));
    // Writes a whole new file through NAME.$$$ and the renames; `write` fills the new file.
    // `close_old` runs once the new file is whole, before the renames.
    void replace_file(const std::string& file,
                      const std::function<void(std::unique_ptr<DosFile>)>& write,
                      const std::function<void()>& close_old);
    struct ClosedArea {
        int number = 0;
        std::string alias;
        std::vector<OpenIndex> indexes;
    };
    // Closes an exclusive area's table, keeping what reopens it.
    ClosedArea take_area(int number);
    std::unique_ptr<DosFile> create_file(const std::string& file);
    void remove_file(const std::string& file);
    OpenIndex index_from(std::unique_ptr<NtxIndex> index);
    bool setting(int number, bool fallback);

    Runtime& runtime_;
    FieldNames field_names_{*this};
    std::array<std::unique_ptr<WorkArea>, area_count> areas_;
    int selected_ = 1;
    bool net_error_ = false;
    TransferArea transfer_;
};

// NAME with its extension when it has none ("CUSTOMER" -> "CUSTOMER.DBF").
std::string with_extension(std::string_view file, std::string_view extension);
// The file with another extension ("C:\\DATA\\CUST.DBF", ".DBT" -> "C:\\DATA\\CUST.DBT").
std::string replace_extension(std::string_view file, std::string_view extension);
// The name without folder and extension, upper case: the default alias.
std::string base_name(std::string_view file);

} // namespace runtime::database
