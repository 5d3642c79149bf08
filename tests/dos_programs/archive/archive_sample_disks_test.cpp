// The sample suite disks: their files, and that their archives unpack.

#include "dos_programs/archive/archive_support.hpp"
#include "dos_programs/archive/extract.hpp"
#include "dos_programs/archive/unzip_entry.hpp"
#include "tools/sample_disks.hpp"
#include "tools/self_extractor.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace {

using namespace archive_test;
using tools::sample_disks;

// The first sample disks; the module disks that follow them have tests of their own.
const std::map<std::string, std::vector<std::string>> first_disks = {
    {"menu", {"WENKME.EXE", "WENKCK.EXE", "WENKSM.EXE", "WENKUE.EXE", "MENU.BAT"}},
    {"inventory", {"WENKIE.EXE"}},
    {"pos", {"WENKPD.EXE", "WENKPS.EXE"}},
    {"screen", {"WENKSCRN.EXE", "WENK1.SCR", "WENK2.SCR"}},
    {"ce", {"WENKCE.EXE"}},
    {"blank", {"README.TXT"}}};

// Picks the disks whose folder is a key of first_disks, so module disks added to sample_disks() do
// not disturb these tests.
std::vector<tools::SampleDisk> first_sample_disks() {
    std::vector<tools::SampleDisk> out;
    std::ranges::copy_if(
        sample_disks(), std::back_inserter(out),
        [](const tools::SampleDisk& disk) { return first_disks.contains(disk.folder); });
    return out;
}

TEST(SampleDisks, HoldTheArchivesOfEachDisk) {
    std::map<std::string, std::vector<std::string>> listing;
    for (const auto& disk : first_sample_disks()) {
        for (const auto& file : disk.files) {
            listing[disk.folder].push_back(file.name);
        }
    }
    // Compares the order of the files on each disk as well as their names, so a missing, extra or
    // moved file fails here.
    EXPECT_EQ(listing, first_disks);
}

TEST(SampleDisks, ArchivesUnpackToTheirModuleFiles) {
    const std::map<std::string, std::set<std::string>> expected = {
        {"WENKME.EXE", {"WENKMENU.EXE", "WENKMENU.HLP", "WENKMENU.CFG"}},
        {"WENKCK.EXE", {"WENKCLOK.EXE"}},
        {"WENKSM.EXE", {"SYSTEM.DOC"}},
        {"WENKUE.EXE", {"WENKUPDT.EXE"}},
        {"WENKIE.EXE", {"WENKINV.EXE", "WENKINV.HLP", "DATA\\ITEMS.DAT"}},
        {"WENKPD.EXE", {"WENKPOS.DOC"}},
        {"WENKPS.EXE", {"WENKPOSS.EXE"}},
        {"WENKSCRN.EXE", {"WENKSCRN.DOC"}},
        {"WENKCE.EXE", {"WENKCE.DOC"}},
    };
    TempFolder folder;
    tools::write_sample_disks(folder.path());
    std::set<std::string> seen;
    for (const auto& disk : first_sample_disks()) {
        for (const auto& file : disk.files) {
            const bool archive = file.name.ends_with(".EXE");
            // Ties detection to the extension: each .EXE on these disks must be recognised as an
            // archive, and the batch, text and screen files must not be.
            EXPECT_EQ(pc::archive::is_module_archive(file.bytes), archive) << file.name;
            if (!archive) {
                continue;
            }
            seen.insert(file.name);
            MemorySink sink;
            // Reads the copy written to the folder, while the check above used the bytes in
            // memory, so writing the disks is tested too.
            const auto result = pc::archive::extract(folder.path() / disk.folder / file.name, sink,
                                                     pc::archive::Overwrite::always);
            EXPECT_TRUE(result.complete) << file.name;
            EXPECT_EQ(result.failed, 0u) << file.name;
            std::set<std::string> names;
            for (const auto& [path, contents] : sink.files) {
                names.insert(path);
                const std::string text(contents.bytes.begin(), contents.bytes.end());
                // The modules' programs are the sample module program, the rest stand-in text.
                if (path.ends_with(".EXE")) {
                    // The expected program depends on the path inside the archive, so two programs
                    // swapped between names would be noticed.
                    EXPECT_EQ(text, tools::sample_module(path)) << path;
                } else {
                    EXPECT_NE(text.find("stand-in"), std::string::npos) << path;
                }
                // 1 June 1994, 12:00.
                EXPECT_EQ(contents.time,
                          (pc::archive::DosTimestamp{(14 << 9) | (6 << 5) | 1, 12 << 11}))
                    << path;
            }
            // at() throws for an archive that is not in the table, so a new archive on these disks
            // needs a row in expected.
            EXPECT_EQ(names, expected.at(file.name)) << file.name;
        }
    }
    // Each archive seen was found in the table, so equal counts mean that no row of the table was
    // left without its archive.
    EXPECT_EQ(seen.size(), expected.size());
}

TEST(SampleDisks, AreTheSameOnEveryRun) {
    TempFolder first;
    TempFolder second;
    tools::write_sample_disks(first.path());
    tools::write_sample_disks(second.path());
    // Goes through all sample disks, the module disks included, and compares what two separate
    // writes left on the disk.
    for (const auto& disk : sample_disks()) {
        for (const auto& file : disk.files) {
            EXPECT_EQ(read_file(first.path() / disk.folder / file.name),
                      read_file(second.path() / disk.folder / file.name))
                << file.name;
        }
    }
}

TEST(SelfExtractor, StubIsAValidMzHeaderWhoseImageEndsBeforeTheZip) {
    const Bytes stub = tools::dos_program_stub();
    // The checks below read header fields up to offset 9, so a shorter stub has to end the test
    // here.
    ASSERT_GE(stub.size(), 0x20u);
    EXPECT_EQ(stub[0], 'M');
    EXPECT_EQ(stub[1], 'Z');
    const std::size_t last_page = stub[2] | (stub[3] << 8);
    const std::size_t pages = stub[4] | (stub[5] << 8);
    // The header counts pages of 512 bytes and gives the bytes used in the last one, where 0 means
    // a full page. For example, 2 pages with 64 bytes in the last make 512 + 64 = 576.
    const std::size_t image = (pages - 1) * 512 + (last_page == 0 ? 512 : last_page);
    // The ZIP data follow directly after the stub, so an image size that is too large would count
    // them as part of the program.
    EXPECT_EQ(image, stub.size());
    // A paragraph is 16 bytes, so the header takes 32 bytes, the 0x20 asserted above.
    EXPECT_EQ(stub[8] | (stub[9] << 8), 2); // header paragraphs
}

TEST(SelfExtractor, UnzipReadsItWithoutWarningAboutTheStub) {
    // Offsets moved past the stub: unzip then reads it with exit code 0 and no message.
    TempFolder folder;
    const std::vector<tools::ArchiveMember> members = {{"HELLO.TXT", "hello"}};
    const auto program = folder.file("SFX.EXE", tools::build_self_extractor(members, 0));
    std::string why_not;
    auto stream = pc::archive::open_with_unzip(program, "HELLO.TXT", why_not);
    // why_not is printed only when no stream came back; going on would read through an empty
    // pointer.
    ASSERT_TRUE(stream) << why_not;
    Bytes buffer(64);
    // The buffer is larger than the member, so one read returns all 5 bytes of "hello" and the
    // next returns 0, the end of the data.
    EXPECT_EQ(stream->read(buffer), 5u);
    EXPECT_EQ(stream->read(buffer), 0u);
}

} // namespace
