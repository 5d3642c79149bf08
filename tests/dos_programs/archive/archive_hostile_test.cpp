// Archives built to do harm or broken: nothing leaves the folder, every bad entry is reported,
// and extraction comes back.

#include "dos_programs/archive/archive_support.hpp"
#include "dos_programs/archive/extract.hpp"
#include "pc/core/control_flow.hpp"
#include "tools/host_folder_sink.hpp"

#include <gtest/gtest.h>

namespace {

using namespace archive_test;
using pc::archive::extract;
using pc::archive::Overwrite;
using Kind = Entry::Kind;

// Each test gets its own temporary folder and its own MemorySink, which keeps extracted files,
// folders and report lines in memory, so a test can compare exact results without touching the
// disk.
class HostileArchive : public testing::Test {
  protected:
    pc::archive::ExtractResult run(const Bytes& archive) {
        return extract(folder.file("archive.bin", archive), sink, Overwrite::always);
    }
    // Runs after each test: MemorySink notes in bad_paths every path that is not a plain DOS path
    // or whose parent folder was not made first. front() is evaluated only when the expectation
    // fails, so it never meets an empty list. Tests that pass a sink of their own are not covered
    // by this check.
    void TearDown() override { EXPECT_TRUE(sink.bad_paths.empty()) << sink.bad_paths.front(); }
    TempFolder folder;
    MemorySink sink;
};

TEST_F(HostileArchive, PathsLeavingTheFolderAreRefused) {
    // "sub/../../evil2.txt" enters one folder and climbs two, so it ends one level above the
    // target although it does not start with "..". "C:evil5.txt" has no slash at all, yet in DOS
    // it names another drive.
    const auto result = run(write_archive("zip", {{"../evil.txt", "x"},
                                                  {"sub/../../evil2.txt", "x"},
                                                  {"/etc/evil3", "x"},
                                                  {"\\evil4", "x"},
                                                  {"C:evil5.txt", "x"},
                                                  {"d:\\evil6.txt", "x"},
                                                  {".../evil7", "x"},
                                                  {"ok.txt", "fine"}}));
    // Seven of the eight entries are refused, and the good one comes last, so a refusal must not
    // end the run.
    EXPECT_EQ(result.files, 1u);
    EXPECT_EQ(result.failed, 7u);
    EXPECT_EQ(sink.files.size(), 1u);
    EXPECT_EQ(sink.md5_of("OK.TXT"), md5("fine"));
    // said() compares whole lines, so the five leading spaces and the reason in brackets are part
    // of what is tested.
    EXPECT_TRUE(sink.said("     Refused: ../evil.txt (path leaves the folder)"));
    EXPECT_TRUE(sink.said("     Refused: /etc/evil3 (absolute path)"));
    EXPECT_TRUE(sink.said("     Refused: C:evil5.txt (drive letter or ':' in the name)"));
}

TEST_F(HostileArchive, NothingIsWrittenOutsideAHostFolder) {
    // The target is a subfolder of the temporary folder, so a file that escapes through ".." lands
    // where this test can look for it.
    const std::filesystem::path inside = folder.path() / "inside";
    std::filesystem::create_directory(inside);
    const std::filesystem::path archive =
        folder.file("evil.tar", write_archive("pax", {{"../outside.txt", "x"},
                                                      {"link", "", Kind::symlink, "../"},
                                                      {"link/through.txt", "x"},
                                                      {"/tmp/absolute.txt", "x"}}));
    tools::HostFolderSink host(inside);
    const auto result = extract(archive, host, Overwrite::always);
    // If the link to "../" were created, "link/through.txt" would be written through it into the
    // parent folder; this and the next check look for both ways out.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "outside.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "THROUGH.TXT"));
    // With the link refused, the path of the third entry still needs a folder LINK, so an ordinary
    // one is made and the file stays inside.
    EXPECT_TRUE(std::filesystem::exists(inside / "LINK" / "THROUGH.TXT"));
    EXPECT_FALSE(std::filesystem::is_symlink(inside / "LINK"));
    // The three failures are "../outside.txt", the link itself and "/tmp/absolute.txt";
    // "link/through.txt" succeeds.
    EXPECT_EQ(result.failed, 3u);
}

TEST_F(HostileArchive, LinksDevicesAndFifosAreRefusedAndFilesStillExtracted) {
    // The pax format is used because it can hold links, a fifo and a device. The ordinary file
    // after them shows that extraction goes on past four refusals in a row.
    const auto result = run(write_archive("pax", {{"target.txt", "data"},
                                                  {"soft", "", Kind::symlink, "target.txt"},
                                                  {"hard", "", Kind::hardlink, "target.txt"},
                                                  {"pipe", "", Kind::fifo},
                                                  {"tty", "", Kind::character_device},
                                                  {"after.txt", "more"}}));
    EXPECT_EQ(result.files, 2u);
    EXPECT_EQ(result.failed, 4u);
    EXPECT_EQ(sink.files.size(), 2u);
    EXPECT_TRUE(sink.said("     Refused: soft (symbolic link)"));
    EXPECT_TRUE(sink.said("     Refused: hard (hard link)"));
    EXPECT_TRUE(sink.said("     Refused: pipe (device or special file)"));
    EXPECT_TRUE(sink.said("     Refused: tty (device or special file)"));
    EXPECT_EQ(sink.md5_of("AFTER.TXT"), md5("more"));
}

TEST_F(HostileArchive, DosDeviceNamesAreRefused) {
    // DOS takes a device name as the device even with an extension or inside a folder, so both
    // "con.txt" and "sub/nul" have to be refused.
    const auto result = run(write_archive("zip", {{"con.txt", "x"}, {"sub/nul", "x"}}));
    EXPECT_EQ(result.failed, 2u);
    EXPECT_TRUE(sink.files.empty());
    EXPECT_TRUE(sink.said("     Refused: con.txt (a DOS device name)"));
}

// Sets or clears ZIP's "name is UTF-8" flag (bit 11) of every entry.
void flag_names_as_utf8(Bytes& zip, bool utf8) {
    constexpr std::uint16_t utf8_flag = 0x0800;
    // Changes the two flag bytes in place, low byte first, and leaves the other bits alone: 0x0008
    // becomes 0x0808 when setting and 0x0008 again when clearing.
    const auto set = [&](std::size_t at) {
        const auto flags = std::uint16_t(zip[at] | zip[at + 1] << 8);
        put16(zip, at, utf8 ? std::uint16_t(flags | utf8_flag) : std::uint16_t(flags & ~utf8_flag));
    };
    // The flags stand in the local and in the central header, and both are changed so that they
    // agree. No byte is inserted, so the offsets found by zip_records stay right throughout the
    // loop.
    for (const ZipRecord& record : zip_records(zip)) {
        set(record.local_header + local_flags);
        set(record.central_header + central_flags);
    }
}

TEST_F(HostileArchive, NamesFlaggedAsUtf8BecomeCodePage437Names) {
    // A \x escape swallows every hex digit that follows it, so each one here is followed by
    // another escape or by a character that is no hex digit. Keep to that when adding names.
    Bytes zip = write_archive("zip", {{"caf\xC3\xA9.txt", "accented"},
                                      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "no code page 437"},
                                      {"bad\xFF.txt", "not UTF-8"},
                                      {"\xC3\xA9t\xC3\xA9/r\xC3\xA9sum\xC3\xA9.doc", "folder"}});
    flag_names_as_utf8(zip, true);
    const auto result = run(zip);
    // The two UTF-8 bytes C3 A9 are one character, which is one byte in code page 437 and so
    // becomes one underscore.
    EXPECT_EQ(sink.md5_of("CAF_.TXT"), md5("accented"));
    // Two characters that code page 437 lacks give two underscores, one for each character and not
    // one for each of the six bytes.
    EXPECT_EQ(sink.md5_of("__.TXT"), md5("no code page 437"));
    // A flagged name that is no UTF-8 cannot be read at all; the refusal says which entry.
    EXPECT_EQ(result.failed, 1u);
    // Entries are counted from 1, so the third one in the list is entry 3.
    EXPECT_TRUE(sink.said("     Refused: entry 3 (no readable name)"))
        << testing::PrintToString(sink.lines);
    EXPECT_EQ(sink.md5_of("_T_\\R_SUM_.DOC"), md5("folder"));
}

TEST_F(HostileArchive, UnflaggedNamesAreCodePage437Bytes) {
    // Without the flag each byte is a character of its own: C3 A9 gives two underscores and the
    // single byte 82 gives one, so the two names stay different and neither entry is skipped.
    Bytes zip = write_archive("zip", {{"caf\xC3\xA9.txt", "two bytes"}, {"caf\x82.txt", "one"}});
    flag_names_as_utf8(zip, false);
    const auto result = run(zip);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(sink.md5_of("CAF__.TXT"), md5("two bytes"));
    EXPECT_EQ(sink.md5_of("CAF_.TXT"), md5("one"));
}

TEST_F(HostileArchive, AnEndRecordOfAnEmptyDirectoryIsNoModuleArchive) {
    Bytes program(32, 'x');
    // A well-formed ZIP end record of 22 bytes that claims one entry but gives its directory a
    // size of 0. The signature alone must not be enough to take a program for an archive.
    const Bytes end_record = {'P', 'K', 5, 6, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    program.insert(program.end(), end_record.begin(), end_record.end());
    EXPECT_FALSE(pc::archive::is_module_archive(program));
}

TEST_F(HostileArchive, NamesThatClashAfterCuttingKeepTheFirstEntry) {
    // Names are cut to eight and three characters in upper case: "longfilename1.text" and
    // "longfilename2.text" both become LONGFILE.TEX. The later entry is skipped even with
    // Overwrite::always, which therefore does not cover clashes within one archive.
    const auto result = run(write_archive("zip", {{"longfilename1.text", "first"},
                                                  {"longfilename2.text", "second"},
                                                  {"readme.txt", "lower"},
                                                  {"README.TXT", "upper"}}));
    EXPECT_EQ(result.files, 2u);
    // A skipped entry counts as failed too.
    EXPECT_EQ(result.failed, 2u);
    EXPECT_EQ(sink.md5_of("LONGFILE.TEX"), md5("first"));
    EXPECT_EQ(sink.md5_of("README.TXT"), md5("lower"));
    EXPECT_TRUE(sink.said("     Skipped: LONGFILE.TEX (same DOS name as an earlier entry)"));
    EXPECT_TRUE(sink.said("     Skipped: README.TXT (same DOS name as an earlier entry)"));
}

TEST_F(HostileArchive, FileAndFolderOfTheSameDosNameClash) {
    // The clash is tried in both orders. The file DATA blocks the folder "data/" and with it
    // "data/inner.txt"; the folder FOLDER blocks the later file "folder". That makes three
    // failures.
    const auto result = run(write_archive("zip", {{"data", "a file"},
                                                  {"data/", ""},
                                                  {"data/inner.txt", "x"},
                                                  {"folder/", ""},
                                                  {"folder", "a file"}}));
    EXPECT_EQ(sink.md5_of("DATA"), md5("a file"));
    EXPECT_FALSE(sink.files.contains("DATA\\INNER.TXT"));
    EXPECT_FALSE(sink.files.contains("FOLDER"));
    EXPECT_EQ(sink.folders, std::set<std::string>{"FOLDER"});
    EXPECT_EQ(result.failed, 3u);
}

TEST_F(HostileArchive, FolderTreesAreMadeParentFirstFromFileEntriesAlone) {
    // The archive holds no folder entries, so A, A\B and A\B\C can only come from the file's path.
    // MemorySink rejects a folder whose parent is missing and records it, so TearDown proves the
    // order.
    const auto result = run(write_archive("zip", {{"a/b/c/file.txt", "deep"}}));
    EXPECT_EQ(sink.folders, (std::set<std::string>{"A", "A\\B", "A\\B\\C"}));
    EXPECT_EQ(result.folders, 3u);
    EXPECT_EQ(sink.md5_of("A\\B\\C\\FILE.TXT"), md5("deep"));
}

TEST_F(HostileArchive, TruncatedZipLeavesNoPartialFile) {
    const std::string big(200000, 'z');
    std::string noise;
    for (int i = 0; i < 100000; ++i) {
        noise += static_cast<char>('a' + (i * 7919 + i / 13) % 26);
    }
    Bytes zip = write_archive("zip", {{"first.txt", "complete"}, {"second.txt", noise + big}});
    // The cut removes the central directory at the end of the ZIP and falls inside the second
    // entry, so FIRST.TXT can be had only by reading from the front.
    zip.resize(zip.size() / 2);
    const auto result = run(zip);
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(sink.md5_of("FIRST.TXT"), md5("complete"));
    EXPECT_FALSE(sink.files.contains("SECOND.TXT"));
    // The name in this list shows that the file was begun and then thrown away, not merely passed
    // over.
    EXPECT_EQ(sink.discarded, std::vector<std::string>{"SECOND.TXT"});
}

TEST_F(HostileArchive, TruncatedTarLeavesNoPartialFile) {
    Bytes tar = write_archive(
        "ustar", {{"first.txt", "complete"}, {"second.txt", std::string(100000, 'x')}});
    // The first header, its 8 bytes padded to 512 and the second header take three blocks of 512;
    // the cut leaves 50000 of the 100000 bytes declared for second.txt.
    tar.resize(512 * 3 + 50000);
    const auto result = run(tar);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(sink.md5_of("FIRST.TXT"), md5("complete"));
    EXPECT_FALSE(sink.files.contains("SECOND.TXT"));
    EXPECT_EQ(result.failed, 1u);
}

TEST_F(HostileArchive, AbsurdDeclaredSizeIsRefusedBeforeReading) {
    Bytes zip = write_archive("zip", {{"huge.dat", "small really"}, {"ok.txt", "fine"}});
    const auto records = zip_records(zip);
    // Both headers declare 100 MiB for 12 bytes of data and so agree with each other; the refusal
    // must come from the declared size alone. records[0] is huge.dat, the first entry written.
    put32(zip, records[0].central_header + central_uncompressed_size, 100u * 1024 * 1024);
    put32(zip, records[0].local_header + local_uncompressed_size, 100u * 1024 * 1024);
    const auto result = run(zip);
    EXPECT_TRUE(sink.said("      Failed: HUGE.DAT (declared size too large)"))
        << testing::PrintToString(sink.lines);
    EXPECT_FALSE(sink.files.contains("HUGE.DAT"));
    EXPECT_EQ(sink.md5_of("OK.TXT"), md5("fine"));
    EXPECT_EQ(result.files, 1u);
}

TEST_F(HostileArchive, DataBeyondTheDeclaredSizeAreNotWritten) {
    // A deflated entry declared 1000 bytes (in both headers) that inflates to 200000.
    Bytes zip = write_archive("zip", {{"bomb.dat", std::string(200000, 'b')}});
    const auto records = zip_records(zip);
    put32(zip, records[0].central_header + central_uncompressed_size, 1000);
    put32(zip, records[0].local_header + local_uncompressed_size, 1000);
    const auto result = run(zip);
    // The whole entry fails: a file cut off at the declared 1000 bytes would not be acceptable
    // either.
    EXPECT_FALSE(sink.files.contains("BOMB.DAT"));
    EXPECT_EQ(result.failed, 1u);
}

TEST_F(HostileArchive, NotAnArchiveIsReportedAndNothingIsWritten) {
    const auto result = run(to_bytes("@ECHO OFF\r\nCD \\WENK\r\n"));
    EXPECT_FALSE(result.opened);
    // ASSERT ends the test here when there is no line, since the next check indexes the first one.
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_TRUE(sink.lines[0].starts_with("Cannot unpack the archive: "));
    EXPECT_TRUE(sink.files.empty());
}

TEST_F(HostileArchive, MissingFileIsReported) {
    const auto result = extract(folder.path() / "no-such-archive.exe", sink, Overwrite::always);
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(sink.lines.size(), 1u);
}

TEST_F(HostileArchive, GarbageAfterAProgramStubIsNoArchive) {
    Bytes program = to_bytes("MZ");
    for (int i = 0; i < 5000; ++i) {
        // Neighbouring filler bytes differ by 37 modulo 256, while 'K' is 5 below 'P', so the
        // letters "PK" that start ZIP signatures never occur in the filler.
        program.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    EXPECT_FALSE(pc::archive::is_module_archive(program));
    const auto result = run(program);
    EXPECT_FALSE(result.opened);
    EXPECT_TRUE(sink.files.empty());
}

TEST_F(HostileArchive, ASinkThatThrowsDoesNotThrowOutOfExtraction) {
    // Only create is replaced; lines are still collected by MemorySink, so the report can be read
    // afterwards.
    struct ThrowingSink : MemorySink {
        std::unique_ptr<pc::archive::OutputFile> create(std::string_view,
                                                        pc::archive::DosTimestamp) override {
            throw std::runtime_error("drive gone");
        }
    } throwing;
    const auto archive = folder.file("a.zip", write_archive("zip", {{"a.txt", "a"}}));
    const auto result = extract(archive, throwing, Overwrite::always);
    // The archive itself was readable, so it counts as opened; the exception only makes the run
    // incomplete, and its text ends up in the report line.
    EXPECT_TRUE(result.opened);
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(throwing.said("Cannot unpack the archive: drive gone"));
}

TEST_F(HostileArchive, TheEndOfTheProgramPassesThroughExtraction) {
    // Ctrl-C or an Abort while the archive writes ends the archive program itself.
    struct EndingSink : MemorySink {
        std::unique_ptr<pc::archive::OutputFile> create(std::string_view,
                                                        pc::archive::DosTimestamp) override {
            throw pc::ProgramTerminated{0, pc::TerminationType::critical_error};
        }
    } ending;
    const auto archive = folder.file("a.zip", write_archive("zip", {{"a.txt", "a"}}));
    // Unlike the runtime_error of the test before, this exception must not be turned into a report
    // line: it has to reach the caller.
    EXPECT_THROW(extract(archive, ending, Overwrite::always), pc::ProgramTerminated);
}

TEST_F(HostileArchive, ManyCorruptedCopiesNeverCrashOrEscape) {
    const Bytes original =
        write_archive("zip", {{"a/one.txt", std::string(3000, '1')}, {"two.txt", "2"}});
    // Every seventh byte is damaged in turn, one for each copy. XOR with a nonzero value always
    // changes the byte, so no round tests the intact archive.
    for (std::size_t at = 0; at < original.size(); at += 7) {
        Bytes damaged = original;
        damaged[at] ^= 0x5A;
        // Each round has a fresh sink, which TearDown does not see, so its bad paths are checked
        // here.
        MemorySink each;
        // The result is ignored on purpose: depending on the byte hit, a copy may fail or still
        // unpack. What counts is that the call returns and writes no more than the two files.
        extract(folder.file("damaged.zip", damaged), each, Overwrite::always);
        EXPECT_TRUE(each.bad_paths.empty()) << "byte " << at;
        EXPECT_LE(each.files.size(), 2u) << "byte " << at;
    }
}

} // namespace
