// Unpacking the archives made by real archivers (the shared test data).

#include "dos_programs/archive/archive_support.hpp"
#include "dos_programs/archive/extract.hpp"
#include "tools/host_folder_sink.hpp"

#include <gtest/gtest.h>

namespace {

using namespace archive_test;
using pc::archive::extract;
using pc::archive::Overwrite;

// Contents of PKZIP 1.10's archive, every entry imploded (method 6), which libarchive does not
// read: these come through unzip.
const std::map<std::string, std::string> implode_entries = {
    {"EDIT.ZIP", "1a73b4332fcb884d097944f5fe204b67"},
    {"4MAP.DOC", "a5d4e453e00ff064e51d0e1bfccd4f24"},
    {"4MAP.EXE", "60a22c420a0454f990a7adc712508198"},
    {"PUTMAP.EXE", "f9ab6cb8b2d1272d004b6aaad8bba370"},
    {"MAPDEF", "89ed049fce594b371a3a288ae643739e"},
};

using ExtractRealArchive = SharedArchiveTest;
using ModuleArchiveRecognition = SharedArchiveTest;
using ExtractSinkFailure = SharedArchiveTest;

// Keys the checksum of each file's bytes by its DOS path, so one map comparison catches a missing
// file, an extra file, a wrong name and wrong contents together. The map sorts its keys, so the
// order of extraction is lost here; tests that care about order compare `sink.lines`.
std::map<std::string, std::string> md5s(const MemorySink& sink) {
    std::map<std::string, std::string> out;
    for (const auto& [path, file] : sink.files) {
        out[path] = md5(file.bytes);
    }
    return out;
}

TEST_F(ExtractRealArchive, ImplodedZipUnpacksThroughUnzip) {
    MemorySink sink;
    const auto result = extract(shared_archive("pkzip110-implode.zip"), sink, Overwrite::always);
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.files, 5u);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(md5s(sink), implode_entries);
    // Comparing the whole vector fixes the archive's own order, which differs from the sorted
    // order of `implode_entries`, and also proves that no other message was printed.
    EXPECT_EQ(sink.lines,
              (std::vector<std::string>{"  Extracting: EDIT.ZIP", "  Extracting: 4MAP.DOC",
                                        "  Extracting: 4MAP.EXE", "  Extracting: PUTMAP.EXE",
                                        "  Extracting: MAPDEF"}));
    EXPECT_TRUE(sink.bad_paths.empty());
    // EDIT.ZIP is dated 17 October 1990 in the archive.
    EXPECT_EQ(sink.files.at("EDIT.ZIP").time.date, (10 << 9) | (10 << 5) | 17);
}

TEST_F(ExtractRealArchive, RarSelfExtractorUnpacksBehindItsStub) {
    MemorySink sink;
    const auto result = extract(shared_archive("rar-sfx.exe"), sink, Overwrite::always);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.failed, 0u);
    // TEST.TXT occurs twice with the same contents, so only the full path tells the two apart.
    EXPECT_EQ(md5s(sink), (std::map<std::string, std::string>{
                              {"TEST.TXT", "22bdcca706d19e6d73da148dc2d65c31"},
                              {"TESTSHOR.LNK", "6d5be1550717cd653aeda9e0773fbe64"},
                              {"TESTDIR\\TEST.TXT", "22bdcca706d19e6d73da148dc2d65c31"}}));
    // TESTEMPT holds no file, so the set of created folders is the only place where its extraction
    // shows.
    EXPECT_EQ(sink.folders, (std::set<std::string>{"TESTDIR", "TESTEMPT"}));
    EXPECT_EQ(result.folders, 2u);
    EXPECT_TRUE(sink.said("    Creating: TESTDIR"));
    EXPECT_TRUE(sink.said("  Extracting: TESTDIR\\TEST.TXT"));
    EXPECT_TRUE(sink.bad_paths.empty());
}

TEST_F(ExtractRealArchive, LhaSymbolicLinksAreRefusedAndItsFilesExtracted) {
    MemorySink sink;
    const auto result = extract(shared_archive("lha-lh6.lzh"), sink, Overwrite::always);
    // A refused entry counts as failed but does not end the run: `complete` stays true with two
    // failures.
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.files, 2u);
    EXPECT_EQ(result.failed, 2u);
    EXPECT_EQ(md5s(sink),
              (std::map<std::string, std::string>{{"FILE1", "9f348626c6a84b91537327656c98e113"},
                                                  {"FILE2", "cc38402d8b50f75cdb7279e90ee33b39"}}));
    // DIR2 is still created although the links stored in it are refused.
    EXPECT_EQ(sink.folders, (std::set<std::string>{"DIR", "DIR2"}));
    // The refusal names the entry as stored, in lower case with '/', and not by a mapped DOS path.
    EXPECT_TRUE(sink.said("     Refused: dir2/symlink1 (symbolic link)"));
    EXPECT_TRUE(sink.said("     Refused: dir2/symlink2 (symbolic link)"));
    // Dated 1970 in the archive, before DOS's first date: 1 January 1980.
    EXPECT_EQ(sink.files.at("FILE1").time.date, (1 << 5) | 1);
}

TEST_F(ExtractRealArchive, MsdosZipFoldersBecomeDosFolders) {
    MemorySink sink;
    const auto result = extract(shared_archive("zip-msdos.zip"), sink, Overwrite::always);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(sink.folders, (std::set<std::string>{"DEF", "GHI", "JKL", "MNO"}));
    // Both files are empty, so the checksum of an empty string shows that they were created and
    // that nothing was written to them.
    EXPECT_EQ(md5s(sink),
              (std::map<std::string, std::string>{{"ABC", md5("")}, {"DEF\\FOO", md5("")}}));
}

TEST_F(ExtractRealArchive, HostFolderSinkWritesTheFilesIntoItsFolder) {
    TempFolder folder;
    tools::HostFolderSink sink(folder.path());
    const auto result = extract(shared_archive("rar-sfx.exe"), sink, Overwrite::always);
    EXPECT_EQ(result.files, 3u);
    // The DOS path TESTDIR\TEST.TXT has to become a file inside a real host folder, not a host
    // file with a backslash in its name.
    EXPECT_EQ(md5(read_file(folder.path() / "TESTDIR" / "TEST.TXT")),
              "22bdcca706d19e6d73da148dc2d65c31");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "TESTEMPT"));
}

TEST_F(ModuleArchiveRecognition, KnowsArchivesWithAndWithoutStub) {
    for (const char* name :
         {"pkzip110-implode.zip", "rar-sfx.exe", "lha-lh6.lzh", "zip-msdos.zip"}) {
        EXPECT_TRUE(pc::archive::is_module_archive(read_file(shared_archive(name)))) << name;
    }
    EXPECT_FALSE(pc::archive::is_module_archive(read_file(shared_archive("README.md"))));
    EXPECT_FALSE(pc::archive::is_module_archive({}));
    // The MZ signature of a DOS program is not enough: rar-sfx.exe above is accepted for the
    // archive behind its stub, and there is none here.
    EXPECT_FALSE(pc::archive::is_module_archive(to_bytes("MZ\x90\x00 not really a program")));
}

// Overwriting without "-O": the prompt per existing file and its answers.
class OverwritePrompt : public SharedArchiveTest {
  protected:
    // Puts a file with the contents "old" at each path the archive will write, so that every entry
    // meets an existing file unless a test removes one first.
    void SetUp() override {
        SharedArchiveTest::SetUp();
        for (const auto& [path, sum] : implode_entries) {
            sink.files[path] = {to_bytes("old"), {}};
        }
    }
    pc::archive::ExtractResult run() {
        return extract(shared_archive("pkzip110-implode.zip"), sink, Overwrite::ask);
    }
    // Counts the paths whose contents now match the archive's checksum. Each comparison adds 0 or
    // 1, and a file still holding "old" matches none of the sums.
    std::size_t replaced() const {
        std::size_t count = 0;
        for (const auto& [path, sum] : implode_entries) {
            count += sink.md5_of(path) == sum;
        }
        return count;
    }
    MemorySink sink;
};

TEST_F(OverwritePrompt, AsksWithTheNameOfTheFile) {
    // Lower case, upper case and Escape (0x1B) all have to count as no, one answer for each of the
    // five files.
    sink.answers = {'n', 'N', '\x1B', 'n', 'n'};
    const auto result = run();
    ASSERT_EQ(sink.prompts.size(), 5u);
    EXPECT_EQ(sink.prompts[0], "EDIT.ZIP exists. Overwrite (Y/N/A)? ");
    EXPECT_EQ(sink.prompts[4], "MAPDEF exists. Overwrite (Y/N/A)? ");
    EXPECT_EQ(result.kept, 5u);
    EXPECT_EQ(replaced(), 0u);
    EXPECT_TRUE(sink.said("     Keeping: EDIT.ZIP"));
    EXPECT_EQ(sink.md5_of("EDIT.ZIP"), md5("old"));
}

TEST_F(OverwritePrompt, YesReplacesOneFileAndAllReplacesTheRestWithoutAsking) {
    // 'y' replaces EDIT.ZIP, 'N' keeps 4MAP.DOC, and 'A' at 4MAP.EXE covers that file and the two
    // after it. That makes three prompts, 1 + 3 = 4 files written and 1 kept.
    sink.answers = {'y', 'N', 'A'};
    const auto result = run();
    EXPECT_EQ(sink.prompts.size(), 3u);
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(result.kept, 1u);
    EXPECT_EQ(sink.md5_of("EDIT.ZIP"), implode_entries.at("EDIT.ZIP"));
    EXPECT_EQ(sink.md5_of("4MAP.DOC"), md5("old"));
    EXPECT_EQ(sink.md5_of("MAPDEF"), implode_entries.at("MAPDEF"));
}

TEST_F(OverwritePrompt, OtherKeysAskAgainAndTheEndOfInputMeansNo) {
    sink.answers = {'x', '\r', 'Y'}; // EDIT.ZIP: asked three times; then no keys are left
    const auto result = run();
    // Once the keys run out, each of the other four files is asked about once and kept. Asking
    // again at the end of input, as for an unknown key, would never finish.
    EXPECT_EQ(sink.prompts.size(), 3u + 4u);
    EXPECT_EQ(result.files, 1u);
    EXPECT_EQ(result.kept, 4u);
}

TEST_F(OverwritePrompt, NewFilesAreWrittenWithoutAsking) {
    sink.files.erase("MAPDEF");
    sink.answers = {'n', 'n', 'n', 'n'};
    run();
    // Four prompts for five entries: MAPDEF no longer exists in the sink, so nothing is asked for
    // it.
    EXPECT_EQ(sink.prompts.size(), 4u);
    EXPECT_EQ(sink.md5_of("MAPDEF"), implode_entries.at("MAPDEF"));
}

TEST_F(OverwritePrompt, OptionOReplacesEveryFileWithoutAsking) {
    // Calls `extract` directly because the fixture's `run()` passes `Overwrite::ask`.
    const auto result = extract(shared_archive("pkzip110-implode.zip"), sink, Overwrite::always);
    EXPECT_TRUE(sink.prompts.empty());
    EXPECT_EQ(result.files, 5u);
    EXPECT_EQ(replaced(), 5u);
}

// Sink failures.
TEST_F(ExtractSinkFailure, DiskFullDiscardsThePartialFile) {
    MemorySink sink;
    sink.free_bytes = 30000; // EDIT.ZIP (23303) fits, 4MAP.DOC (16100) does not
    const auto result = extract(shared_archive("pkzip110-implode.zip"), sink, Overwrite::always);
    EXPECT_EQ(sink.md5_of("EDIT.ZIP"), implode_entries.at("EDIT.ZIP"));
    EXPECT_FALSE(sink.files.contains("4MAP.DOC"));
    EXPECT_TRUE(sink.said("      Failed: 4MAP.DOC (disk full or write error)"));
    // Stops the test here if nothing was discarded, since `front()` on an empty container is
    // undefined.
    ASSERT_FALSE(sink.discarded.empty());
    EXPECT_EQ(sink.discarded.front(), "4MAP.DOC");
    EXPECT_TRUE(result.complete);
    // Only a lower bound, because entries after 4MAP.DOC may also find too little space.
    EXPECT_GE(result.failed, 1u);
}

TEST_F(ExtractSinkFailure, FileThatCannotBeCreatedIsCountedAndTheRestGoOn) {
    MemorySink sink;
    sink.uncreatable = {"4MAP.EXE"};
    const auto result = extract(shared_archive("pkzip110-implode.zip"), sink, Overwrite::always);
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_TRUE(sink.said("Cannot create 4MAP.EXE"));
    EXPECT_EQ(sink.md5_of("MAPDEF"), implode_entries.at("MAPDEF"));
}

// ZIP entries that neither libarchive nor unzip can unpack.
constexpr std::size_t damaged_offset = 200; // inside EDIT.ZIP's imploded data

// Loads the imploded archive into memory and locates its ZIP records, so that a test can alter
// header fields or data. Changes to `zip` must come before `run()`, which extracts from a copy in
// a temporary folder and leaves the shared archive as it is.
class DamagedImplodedZip : public SharedArchiveTest {
  protected:
    void SetUp() override {
        // A fatal failure inside the base `SetUp` returns only from that function; the macro makes
        // this one stop as well.
        ASSERT_NO_FATAL_FAILURE(SharedArchiveTest::SetUp());
        // A skip in the base `SetUp` likewise returns only from there, so without this check the
        // code below would go on to read the archive.
        if (IsSkipped()) {
            return;
        }
        zip = read_file(shared_archive("pkzip110-implode.zip"));
        records = zip_records(zip);
        // The tests index `records[0]` and take it to be EDIT.ZIP, so the records must have been
        // found, one for each entry.
        ASSERT_EQ(records.size(), implode_entries.size());
        ASSERT_GT(zip.size(), damaged_offset);
    }
    pc::archive::ExtractResult run() {
        return extract(folder.file("damaged.zip", zip), sink, Overwrite::always);
    }
    TempFolder folder;
    Bytes zip;
    std::vector<ZipRecord> records;
    MemorySink sink;
};

TEST_F(DamagedImplodedZip, ReduceMethodIsReportedAndLeavesNoFile) {
    // Debian's unzip does not read reduce (methods 2-5) either.
    put16(zip, records[0].central_header + central_method, 2);
    // ZIP stores the method in the central directory and again in the local header. Both are
    // changed so that they agree, whichever one a reader consults.
    put16(zip, records[0].local_header + local_method, 2);
    const auto result = run();
    EXPECT_FALSE(sink.files.contains("EDIT.ZIP"));
    EXPECT_TRUE(
        sink.said("      Failed: EDIT.ZIP (Unsupported ZIP compression method (2: reduced-1))"))
        << testing::PrintToString(sink.lines);
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(result.failed, 1u);
}

TEST_F(DamagedImplodedZip, BadDataGiveUnzipsReasonAndLeaveNoFile) {
    // Flipping all eight bits is sure to change the byte, whatever its value. The headers stay
    // intact, so the fault shows only when the data are unpacked.
    zip[damaged_offset] ^= 0xFF;
    const auto result = run();
    EXPECT_FALSE(sink.files.contains("EDIT.ZIP"));
    ASSERT_EQ(result.failed, 1u);
    EXPECT_NE(std::find_if(sink.lines.begin(), sink.lines.end(),
                           [](const std::string& line) {
                               // Matches only the start of the line and the words "bad CRC",
                               // because the rest of the reason is unzip's own text.
                               return line.starts_with("      Failed: EDIT.ZIP (") &&
                                      line.find("bad CRC") != std::string::npos;
                           }),
              sink.lines.end())
        << testing::PrintToString(sink.lines);
    EXPECT_EQ(sink.md5_of("MAPDEF"), implode_entries.at("MAPDEF"));
}

TEST_F(DamagedImplodedZip, EntryDeclaredSmallerThanItsDataLeavesNoFile) {
    // EDIT.ZIP really unpacks to 23303 bytes, so 1000 is too small. A file cut off at the declared
    // size must not be left behind as if it were whole.
    put32(zip, records[0].central_header + central_uncompressed_size, 1000);
    put32(zip, records[0].local_header + local_uncompressed_size, 1000);
    const auto result = run();
    EXPECT_FALSE(sink.files.contains("EDIT.ZIP"));
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(result.files, 4u);
}

TEST_F(DamagedImplodedZip, EntryDeclaredLargerThanItsDataLeavesNoFile) {
    // The opposite case: 30000 is more than the 23303 bytes the data yield, so the entry ends
    // early and has to count as failed.
    put32(zip, records[0].central_header + central_uncompressed_size, 30000);
    put32(zip, records[0].local_header + local_uncompressed_size, 30000);
    const auto result = run();
    EXPECT_FALSE(sink.files.contains("EDIT.ZIP"));
    EXPECT_EQ(result.failed, 1u);
}

} // namespace
