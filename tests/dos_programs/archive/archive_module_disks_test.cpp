// The sample suite's module disks: one for every module program archive of the catalogue, each
// unpacking to the module's program, its documentation and tables with an index that other
// readers take as tables.

#include "dos_programs/archive/archive_support.hpp"
#include "setup/catalogue.hpp"
#include "tools/sample_disks.hpp"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using namespace archive_test;

std::uint32_t le16(const Bytes& bytes, std::size_t at) {
    return bytes.at(at) | std::uint32_t(bytes.at(at + 1)) << 8;
}

std::uint32_t le32(const Bytes& bytes, std::size_t at) {
    return le16(bytes, at) | le16(bytes, at + 2) << 16;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// A program archive: its check file is the program of its own folder, not the menu's.
bool is_module_program_archive(const setup::ModuleEntry& entry) {
    return entry.directory != "WENK" &&
           entry.check_file ==
               "\\" + std::string(entry.directory) + "\\" + std::string(entry.directory) + ".EXE";
}

// The folder of the disk that holds the archive, "" when none does.
std::string disk_holding(std::string_view archive) {
    for (const auto& disk : tools::sample_disks()) {
        for (const auto& file : disk.files) {
            if (file.name == archive) {
                return disk.folder;
            }
        }
    }
    return "";
}

struct Unpacked {
    std::string directory;
    MemorySink sink;
};

// Every module program archive of the catalogue on a disk; those not on the first disks each on
// a disk named by the archive in lower case, without ".EXE".
std::vector<std::unique_ptr<Unpacked>> unpack_module_archives(const TempFolder& folder) {
    tools::write_sample_disks(folder.path());
    std::vector<std::unique_ptr<Unpacked>> out;
    for (const std::string_view archive : setup::archive_search_list) {
        const setup::ModuleEntry* entry =
            setup::find_module_entry(std::string(setup::source_drive) + std::string(archive));
        if (entry == nullptr || !is_module_program_archive(*entry)) {
            continue;
        }
        const std::string disk = disk_holding(archive);
        EXPECT_NE(disk, "") << archive << " is on no sample disk";
        if (disk.empty()) {
            continue;
        }
        if (archive != "WENKIE.EXE") {
            EXPECT_EQ(disk, lower(archive.substr(0, archive.find('.'))));
        }
        auto unpacked = std::make_unique<Unpacked>();
        unpacked->directory = entry->directory;
        const auto result = pc::archive::extract(folder.path() / disk / archive, unpacked->sink,
                                                 pc::archive::Overwrite::always);
        EXPECT_TRUE(result.complete) << archive;
        out.push_back(std::move(unpacked));
    }
    return out;
}

// Header, record count and length agree; the index's one page holds a key for each record, in
// order, each naming the record whose CODE it is.
void expect_table_and_index(const Bytes& table, const Bytes& index, const std::string& name) {
    ASSERT_GE(table.size(), 32u) << name;
    const std::uint32_t records = le32(table, 4);
    const std::uint32_t header = le16(table, 8);
    const std::uint32_t record_size = le16(table, 10);
    EXPECT_EQ(table.size(), header + records * record_size + 1) << name;
    EXPECT_EQ(table.back(), 0x1A) << name;
    ASSERT_GE(index.size(), 2048u) << name;
    EXPECT_EQ(le16(index, 0), 6u) << name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&index[22])), "CODE") << name;
    const std::uint32_t key_length = le16(index, 14);
    const std::uint32_t root = le32(index, 4);
    ASSERT_EQ(le16(index, root), records) << name;
    std::string previous;
    for (std::uint32_t slot = 0; slot < records; ++slot) {
        const std::uint32_t item = root + le16(index, root + 2 + 2 * slot);
        const std::uint32_t record = le32(index, item + 4);
        const std::string key(reinterpret_cast<const char*>(&index[item + 8]), key_length);
        EXPECT_LE(previous, key) << name;
        previous = key;
        ASSERT_GE(record, 1u);
        ASSERT_LE(record, records);
        const std::size_t code_at = header + (record - 1) * record_size + 1; // CODE comes first
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[code_at]), key_length), key)
            << name << " record " << record;
    }
}

TEST(ModuleDisks, EveryModuleProgramArchiveUnpacksToItsProgramDocTablesAndIndex) {
    TempFolder folder;
    const auto modules = unpack_module_archives(folder);
    EXPECT_EQ(modules.size(), 20u); // the 20 folders of the catalogue's program archives
    for (const auto& module : modules) {
        if (module->directory == "WENKINV") {
            continue; // the first disks' inventory archive, as it was
        }
        const auto& files = module->sink.files;
        EXPECT_TRUE(files.contains(module->directory + ".EXE")) << module->directory;
        // Point of Sale has a documentation archive of its own.
        EXPECT_EQ(files.contains(module->directory + ".DOC"), module->directory != "WENKPOS")
            << module->directory;
        EXPECT_TRUE(files.contains("HISTORY.DBF")) << module->directory;
        int indexed = 0;
        for (const auto& [name, file] : files) {
            if (name.ends_with(".NTX")) {
                const std::string table = name.substr(0, name.size() - 4) + ".DBF";
                ASSERT_TRUE(files.contains(table)) << name;
                expect_table_and_index(files.at(table).bytes, file.bytes, name);
                ++indexed;
            }
        }
        EXPECT_EQ(indexed, 1) << module->directory;
    }
}

TEST(ModuleDisks, TablesReadByPythonDbfWithTheirDeletedRecords) {
    constexpr const char* python = "/usr/bin/python3";
    if (std::system((std::string(python) + " -c 'import dbf' 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "python3 with the dbf module (Debian's python3-dbf) is missing";
    }
    TempFolder folder;
    const auto modules = unpack_module_archives(folder);
    ASSERT_FALSE(modules.empty());
    const auto& files = modules.back()->sink.files; // Shipping Log
    write_file(folder.path() / "SHIPMENT.DBF", files.at("SHIPMENT.DBF").bytes);
    const std::string command =
        std::string(python) + " -c \"import dbf; t = dbf.Table('" +
        (folder.path() / "SHIPMENT.DBF").string() +
        "'); t.open(); print(len(t), sum(dbf.is_deleted(r) for r in t), t[0].code, "
        "t[0].amount, t[0].updated)\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(line), "12 2 SHIP07   125.03 1994-05-01\n");
}

} // namespace
