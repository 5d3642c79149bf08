// Reading a ZIP's central directory, and unpacking all its imploded entries with one unzip run.

#include "dos_programs/archive/archive_support.hpp"
#include "dos_programs/archive/extract.hpp"
#include "dos_programs/archive/unzip_batch.hpp"
#include "dos_programs/archive/zip_directory.hpp"
#include "tools/self_extractor.hpp"

#include <gtest/gtest.h>

namespace {

using namespace archive_test;
using pc::archive::read_zip_directory;
using pc::archive::UnzipBatch;

// 0xCBF43926 is the published check value of the common CRC-32 for the nine ASCII digits, so a
// wrong polynomial, bit order or final inversion shows here. Empty input gives 0 because the
// initial and the final inversion cancel out.
TEST(ZipCrc32, MatchesTheCheckValue) {
    EXPECT_EQ(pc::archive::zip_crc32(to_bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(pc::archive::zip_crc32({}), 0u);
}

TEST(ZipDirectory, ListsEntriesInDirectoryOrderWithMethodAndCrc) {
    // The skip is raised inside the helper and cannot leave this body, so the test has to return
    // by itself. Without the return the lines below would open an archive that is not there.
    if (!have_shared_archives()) {
        return;
    }
    const auto entries = read_zip_directory(shared_archive("pkzip110-implode.zip"));
    ASSERT_TRUE(entries);
    // An assertion that stops the test, because the indexes 0 and 4 below are in range only with
    // five entries.
    ASSERT_EQ(entries->size(), 5u);
    EXPECT_EQ((*entries)[0].name, "EDIT.ZIP");
    EXPECT_EQ((*entries)[4].name, "MAPDEF");
    for (const auto& entry : *entries) {
        EXPECT_EQ(entry.method, static_cast<std::uint16_t>(pc::archive::ZipMethod::imploded));
    }
    EXPECT_EQ((*entries)[0].uncompressed_size, 23303u);
    EXPECT_EQ((*entries)[0].crc32, 0x79b66e25u); // as unzip reports it
}

// Both files hold the same two members behind a stub. In the second one the ZIP was built on its
// own and then appended, so its stored offsets count from the start of the ZIP and are too small
// by the length of the stub.
TEST(ZipDirectory, FindsTheDirectoryBehindAStubWithOrWithoutAdjustedOffsets) {
    TempFolder folder;
    const std::vector<tools::ArchiveMember> members = {{"A.TXT", "a"}, {"B.TXT", "bb"}};
    const auto adjusted =
        read_zip_directory(folder.file("ADJUSTED.EXE", tools::build_self_extractor(members, 0)));
    Bytes unadjusted = tools::dos_program_stub();
    const Bytes zip = tools::build_zip(members, 0);
    unadjusted.insert(unadjusted.end(), zip.begin(), zip.end());
    const auto plain = read_zip_directory(folder.file("PLAIN.EXE", unadjusted));
    for (const auto& entries : {adjusted, plain}) {
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 2u);
        EXPECT_EQ((*entries)[1].name, "B.TXT");
        // The members differ in length, 1 byte for "a" and 2 for "bb", so a size taken from the
        // wrong entry would show.
        EXPECT_EQ((*entries)[1].uncompressed_size, 2u);
    }
}

TEST(ZipDirectory, NoDirectoryInOtherFiles) {
    if (!have_shared_archives()) {
        return;
    }
    TempFolder folder;
    EXPECT_FALSE(read_zip_directory(shared_archive("lha-lh6.lzh")));
    EXPECT_FALSE(read_zip_directory(folder.file("EMPTY", {})));
    EXPECT_FALSE(read_zip_directory(folder.path() / "missing.zip"));
    Bytes cut = read_file(shared_archive("pkzip110-implode.zip"));
    // The sizes are unsigned: with fewer than 100 bytes the subtraction below would wrap round to
    // a huge size.
    ASSERT_GT(cut.size(), 100u);
    cut.resize(cut.size() - 100); // the end record and part of the directory gone
    EXPECT_FALSE(read_zip_directory(folder.file("CUT.ZIP", cut)));
}

TEST(UnzipBatch, HoldsEveryImplodedEntryCheckedByItsCrc) {
    if (!have_shared_archives()) {
        return;
    }
    // One run answers all the lookups below. A lookup needs both the name and the declared
    // uncompressed size to match.
    const UnzipBatch batch = UnzipBatch::run(shared_archive("pkzip110-implode.zip"));
    const auto edit = batch.find("EDIT.ZIP", 23303);
    ASSERT_TRUE(edit);
    EXPECT_EQ(md5(*edit), "1a73b4332fcb884d097944f5fe204b67");
    const auto mapdef = batch.find("MAPDEF", 2028);
    ASSERT_TRUE(mapdef);
    EXPECT_EQ(md5(*mapdef), "89ed049fce594b371a3a288ae643739e");
    EXPECT_FALSE(batch.find("MAPDEF", 2027)); // another declared size: not this entry
    EXPECT_FALSE(batch.find("NOPE", 0));
}

// The damage lies in EDIT.ZIP, yet the lookup is for the untouched MAPDEF: one bad entry empties
// the whole batch, so good entries of a damaged archive are not found in it either.
TEST(UnzipBatch, IsEmptyWhenAnyEntryIsDamaged) {
    if (!have_shared_archives()) {
        return;
    }
    TempFolder folder;
    Bytes zip = read_file(shared_archive("pkzip110-implode.zip"));
    ASSERT_GT(zip.size(), 200u);
    zip[200] ^= 0xFF; // inside EDIT.ZIP's data
    const UnzipBatch batch = UnzipBatch::run(folder.file("DAMAGED.ZIP", zip));
    EXPECT_FALSE(batch.find("MAPDEF", 2028));
}

TEST(UnzipBatch, LeavesOutEntriesLibarchiveReads) {
    TempFolder folder;
    const UnzipBatch batch = UnzipBatch::run(folder.file(
        "DEFLATE.ZIP", tools::build_zip(std::vector<tools::ArchiveMember>{{"A.TXT", "a"}}, 0)));
    // Name and size both match, "a" being 1 byte long, so the lookup can miss only because the
    // entry was left out of the batch.
    EXPECT_FALSE(batch.find("A.TXT", 1));
}

TEST(ExtractImploded, AnEntryNamedWithABackslashUnpacksIntoItsFolder) {
    if (!have_shared_archives()) {
        return;
    }
    TempFolder folder;
    Bytes zip = read_file(shared_archive("pkzip110-implode.zip"));
    const std::string name = "4MAP.DOC";
    // A ZIP stores a name in the local header and again in the central directory, so all
    // occurrences are changed to keep the two in step. The new name is as long as the old one,
    // which leaves the offsets and lengths in the headers valid. The search can resume at the same
    // place because the changed name no longer matches.
    for (auto at = std::search(zip.begin(), zip.end(), name.begin(), name.end()); at != zip.end();
         at = std::search(at, zip.end(), name.begin(), name.end())) {
        at[1] = '\\'; // 4\AP.DOC, as a DOS zipper could store it
    }
    MemorySink sink;
    const auto result =
        pc::archive::extract(folder.file("BACKSL.ZIP", zip), sink, pc::archive::Overwrite::always);
    EXPECT_EQ(result.failed, 0u) << testing::PrintToString(sink.lines);
    EXPECT_EQ(result.files, 5u);
    // The sink's key is the DOS path 4\AP.DOC, a file AP.DOC in a folder named 4. The sink refuses
    // paths that are not relative 8.3 DOS paths, so being stored at all shows that the name was
    // split properly.
    EXPECT_TRUE(sink.files.contains("4\\AP.DOC")) << testing::PrintToString(sink.lines);
}

TEST(ExtractImploded, UnpacksBehindAnUnadjustedStub) {
    if (!have_shared_archives()) {
        return;
    }
    // An SFX made by copying a stub in front of a PKZIP 1.10 archive: libarchive finds the
    // directory, and unzip warns about the extra bytes but unpacks every entry.
    TempFolder folder;
    Bytes program = tools::dos_program_stub();
    const Bytes zip = read_file(shared_archive("pkzip110-implode.zip"));
    program.insert(program.end(), zip.begin(), zip.end());
    MemorySink sink;
    const auto result = pc::archive::extract(folder.file("WENKME.EXE", program), sink,
                                             pc::archive::Overwrite::always);
    EXPECT_EQ(result.files, 5u) << testing::PrintToString(sink.lines);
    // These are the digests that the entries have when read from the archive without a stub, so
    // the shifted offsets must not change a byte. A file that was not unpacked gives "missing" and
    // fails the comparison too.
    EXPECT_EQ(sink.md5_of("PUTMAP.EXE"), "f9ab6cb8b2d1272d004b6aaad8bba370");
    EXPECT_EQ(sink.md5_of("EDIT.ZIP"), "1a73b4332fcb884d097944f5fe204b67");
}

} // namespace
