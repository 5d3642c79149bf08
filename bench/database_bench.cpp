// The run time's databases against SQLite, each as whole processes doing the same work side by
// side in the same run: WENKMENU running a program of the language on a table in a folder, and
// Debian's sqlite3 running a script on a database file. The five cases: appending 100,000
// records of five fields (100,000 INSERTs in one transaction); indexing them on a character key
// (CREATE INDEX); 100,000 SEEKs of keys (SELECT ... WHERE key = ? from one script); a SKIP
// through the whole table in index order (SELECT ... ORDER BY key); PACK after deleting every
// other record (DELETE ... WHERE rowid % 2 = 0, then VACUUM). Goal: each within 2x of SQLite.
// Option: --programs=DIR, where WENKMENU is (default: beside this program).
#include "bench/bench_support.hpp"
#include "bench/comparison.hpp"

#include <fstream>

namespace {

constexpr int records = 100'000;
// Keys spread over the table: record i has the key of (i * 7919) mod 1,000,003 as STR(n, 10).
constexpr long key_step = 7919;
constexpr long seek_step = 31337;
constexpr long key_modulus = 1'000'003;

std::string key_of(long n) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld", n % key_modulus);
    return text;
}

const char* const append_program =
    "LOCAL i\n"
    "DBCREATE('C:\\T', {{'KEY','C',10,0},{'NAME','C',20,0},{'QTY','N',8,0},"
    "{'PRICE','N',10,2},{'DAY','D',8,0}})\n"
    "USE C:\\T\n"
    "FOR i := 1 TO 100000\n"
    "   APPEND BLANK\n"
    "   REPLACE KEY WITH STR((i * 7919) % 1000003, 10), NAME WITH 'NAME', QTY WITH i, "
    "PRICE WITH i / 4\n"
    "NEXT\n";
const char* const index_program = "USE C:\\T\nINDEX ON KEY TO C:\\T\n";
const char* const seek_program = "LOCAL i, found := 0\nUSE C:\\T INDEX C:\\T\n"
                                 "FOR i := 1 TO 100000\n"
                                 "   IF DBSEEK(STR((i * 31337) % 1000003, 10))\n"
                                 "      found++\n"
                                 "   ENDIF\n"
                                 "NEXT\n";
const char* const skip_program = "LOCAL n := 0\nUSE C:\\T INDEX C:\\T\nGO TOP\n"
                                 "DO WHILE !EOF()\n   n++\n   SKIP\nENDDO\n";
const char* const pack_program = "USE C:\\P\nDELETE FOR RECNO() % 2 == 0\nPACK\n";

struct Scripts {
    bench::fs::path append, create_index, seek, order, pack;
};

Scripts write_sql(const bench::TempFolder& folder) {
    Scripts scripts{folder / "append.sql", folder / "index.sql", folder / "seek.sql",
                    folder / "order.sql", folder / "pack.sql"};
    std::ofstream append(scripts.append);
    append << "CREATE TABLE t(key TEXT, name TEXT, qty INTEGER, price REAL, day TEXT);\nBEGIN;\n";
    for (long i = 1; i <= records; ++i) {
        append << "INSERT INTO t VALUES('" << key_of(i * key_step) << "','NAME'," << i << ","
               << double(i) / 4 << ",NULL);\n";
    }
    append << "COMMIT;\n";
    std::ofstream(scripts.create_index) << "DROP INDEX IF EXISTS k;\nCREATE INDEX k ON t(key);\n";
    std::ofstream seek(scripts.seek);
    for (long i = 1; i <= records; ++i) {
        seek << "SELECT rowid FROM t WHERE key = '" << key_of(i * seek_step) << "';\n";
    }
    std::ofstream(scripts.order) << "SELECT * FROM t ORDER BY key;\n";
    std::ofstream(scripts.pack) << "DELETE FROM t WHERE rowid % 2 = 0;\nVACUUM;\n";
    return scripts;
}

class Workbench {
  public:
    explicit Workbench(bench::fs::path wenkmenu) : wenkmenu_(std::move(wenkmenu)) {
        for (const auto& [name, text] : {std::pair{"APPEND.PRG", append_program},
                                         {"INDEX.PRG", index_program},
                                         {"SEEK.PRG", seek_program},
                                         {"SKIP.PRG", skip_program},
                                         {"PACK.PRG", pack_program}}) {
            std::ofstream(folder_ / name) << text;
        }
        sql_ = write_sql(folder_);
    }

    // One WENKMENU run of a program of the folder; setup (untimed) makes what it needs.
    void wenkmenu(benchmark::State& state, const std::string& program) {
        for (auto _ : state) {
            state.PauseTiming();
            prepare_table(program);
            state.ResumeTiming();
            run_wenkmenu(program);
        }
    }

    void sqlite(benchmark::State& state, const bench::fs::path& script, bool fresh) {
        for (auto _ : state) {
            state.PauseTiming();
            prepare_database(fresh);
            state.ResumeTiming();
            check(bench::run_process(
                      {"sqlite3", (folder_ / "t.db").string(), ".read " + script.string()}),
                  "sqlite3");
        }
    }

    const Scripts& sql() const { return sql_; }

  private:
    void run_wenkmenu(const std::string& program) {
        check(bench::run_process({wenkmenu_.string(), "--headless", "--drive",
                                  "C=" + folder_.path().string(), (folder_ / program).string()}),
              "WENKMENU");
    }

    static void check(int status, const std::string& program) {
        if (status != 0) {
            throw std::runtime_error(program + " did not end with exit status 0");
        }
    }

    // The table of the appending run, made once, with its index; a fresh copy for each pack.
    void prepare_table(const std::string& program) {
        if (program == "APPEND.PRG") {
            bench::fs::remove(folder_ / "T.DBF");
            return;
        }
        if (!bench::fs::exists(folder_ / "T.DBF")) {
            run_wenkmenu("APPEND.PRG");
        }
        if (program != "INDEX.PRG" && !bench::fs::exists(folder_ / "T.NTX")) {
            run_wenkmenu("INDEX.PRG");
        }
        if (program == "PACK.PRG") {
            bench::fs::copy_file(folder_ / "T.DBF", folder_ / "P.DBF",
                                 bench::fs::copy_options::overwrite_existing);
        }
    }

    // The appending run starts from nothing; every other from the indexed database, copied.
    void prepare_database(bool fresh) {
        const bench::fs::path database = folder_ / "t.db";
        const bench::fs::path kept = folder_ / "kept.db";
        if (fresh) {
            bench::fs::remove(database);
            return;
        }
        if (!bench::fs::exists(kept)) {
            bench::fs::remove(database);
            check(
                bench::run_process({"sqlite3", database.string(), ".read " + sql_.append.string()}),
                "sqlite3");
            check(bench::run_process(
                      {"sqlite3", database.string(), ".read " + sql_.create_index.string()}),
                  "sqlite3");
            bench::fs::copy_file(database, kept);
        }
        bench::fs::copy_file(kept, database, bench::fs::copy_options::overwrite_existing);
    }

    bench::fs::path wenkmenu_;
    bench::TempFolder folder_{"database-bench"};
    Scripts sql_;
};

void register_case(const std::string& name, std::function<void(benchmark::State&)> body) {
    benchmark::RegisterBenchmark(name.c_str(), bench::reporting_failures(std::move(body)))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> programs_option = bench::take_option(argc, argv, "--programs");
    const bench::fs::path programs =
        programs_option ? bench::fs::path(*programs_option) : bench::beside_this_program("");
    if (!bench::fs::exists(programs / "WENKMENU")) {
        std::fprintf(stderr, "database_bench: no WENKMENU in %s (give --programs=DIR)\n",
                     programs.c_str());
        return 1;
    }
    Workbench workbench(programs / "WENKMENU");
    const auto register_benchmarks = [&] {
        const std::pair<const char*, const char*> wenkmenu_cases[] = {
            {"AppendWenkmenu", "APPEND.PRG"},
            {"IndexWenkmenu", "INDEX.PRG"},
            {"SeekWenkmenu", "SEEK.PRG"},
            {"SkipWenkmenu", "SKIP.PRG"},
            {"PackWenkmenu", "PACK.PRG"}};
        for (const auto& [name, program] : wenkmenu_cases) {
            register_case(name,
                          [&workbench, program = std::string(program)](benchmark::State& state) {
                              workbench.wenkmenu(state, program);
                          });
        }
        const Scripts& sql = workbench.sql();
        const std::tuple<const char*, bench::fs::path, bool> sqlite_cases[] = {
            {"AppendSqlite", sql.append, true},
            {"IndexSqlite", sql.create_index, false},
            {"SeekSqlite", sql.seek, false},
            {"OrderSqlite", sql.order, false},
            {"PackSqlite", sql.pack, false}};
        for (const auto& [name, script, fresh] : sqlite_cases) {
            register_case(name,
                          [&workbench, script = script, fresh = fresh](benchmark::State& state) {
                              workbench.sqlite(state, script, fresh);
                          });
        }
    };
    using Goal = bench::Comparison::Goal;
    const std::vector<bench::Comparison> comparisons = {
        {"append 100,000 records vs 100,000 INSERTs", "AppendWenkmenu", "AppendSqlite",
         Goal::ratio_at_most, 2.0},
        {"INDEX ON a character key vs CREATE INDEX", "IndexWenkmenu", "IndexSqlite",
         Goal::ratio_at_most, 2.0},
        {"100,000 SEEKs vs 100,000 SELECTs by key", "SeekWenkmenu", "SeekSqlite",
         Goal::ratio_at_most, 2.0},
        {"SKIP through in index order vs ORDER BY key", "SkipWenkmenu", "OrderSqlite",
         Goal::ratio_at_most, 2.0},
        {"PACK after deleting every other vs DELETE and VACUUM", "PackWenkmenu", "PackSqlite",
         Goal::ratio_at_most, 2.0},
    };
    return bench::run_and_compare(argc, argv, register_benchmarks, comparisons);
}
