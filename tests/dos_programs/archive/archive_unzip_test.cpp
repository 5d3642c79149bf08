// Asking Info-ZIP's unzip for one entry.

#include "dos_programs/archive/archive_support.hpp"
#include "dos_programs/archive/unzip_entry.hpp"

#include <gtest/gtest.h>

namespace {

using namespace archive_test;
using pc::archive::open_with_unzip;
using pc::archive::unzip_pattern;

// Everything the stream gives, or nullopt and the error.
std::optional<std::string> read_all(pc::archive::EntryStream& stream, std::string& error) {
    std::string out;
    Bytes buffer(64 * 1024);
    for (;;) {
        // Three outcomes: no count means failure, 0 means the end of the entry, and any other
        // count says how much of the buffer is valid. On failure the bytes gathered so far are
        // dropped, so a caller cannot take a partial entry for a whole one.
        const auto count = stream.read(buffer);
        if (!count) {
            error = stream.error();
            return std::nullopt;
        }
        if (*count == 0) {
            return out;
        }
        // The buffer is reused and a read may fill just part of it, so only the first *count bytes
        // are appended; the rest may be left from an earlier read.
        out.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*count));
    }
}

TEST(UnzipPattern, EscapesWildcardsAndALeadingDash) {
    EXPECT_EQ(unzip_pattern("WENKMENU.EXE"), "WENKMENU.EXE");
    EXPECT_EQ(unzip_pattern("a[1]*?.txt"), "a\\[1\\]\\*\\?.txt");
    // A dash is escaped at the start, where unzip would take the argument for an option. Inside a
    // name, as in a-b, it stays as it is.
    EXPECT_EQ(unzip_pattern("-x"), "\\-x");
    EXPECT_EQ(unzip_pattern("a-b"), "a-b");
    // Either separator becomes a set that matches both, so the entry is found whichever one the
    // archive stores. Without the C++ escapes the pattern reads dir[/\\]file, the backslash being
    // escaped inside the set as well.
    EXPECT_EQ(unzip_pattern("dir\\file"), "dir[/\\\\]file");
    EXPECT_EQ(unzip_pattern("dir/file"), "dir[/\\\\]file");
    // No pattern is made for a name with bytes outside ASCII, with a control character or with no
    // characters at all; the caller gets nullopt instead.
    EXPECT_EQ(unzip_pattern("caf\xc3\xa9"), std::nullopt);
    EXPECT_EQ(unzip_pattern("tab\there"), std::nullopt);
    EXPECT_EQ(unzip_pattern(""), std::nullopt);
}

// Errors come in two stages: why_not tells why no stream could be opened, while error tells why
// reading from an opened stream failed.
TEST(UnzipEntry, StreamsAnImplodedEntry) {
    if (!have_shared_archives()) {
        return;
    }
    std::string why_not;
    auto stream = open_with_unzip(shared_archive("pkzip110-implode.zip"), "PUTMAP.EXE", why_not);
    ASSERT_TRUE(stream) << why_not;
    std::string error;
    const auto data = read_all(*stream, error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(md5(*data), "f9ab6cb8b2d1272d004b6aaad8bba370");
}

TEST(UnzipEntry, NamesWithWildcardCharactersMatchOnlyThemselves) {
    TempFolder folder;
    // Taken as a wildcard, b*c would match b*c, b?c and bxc, and a[1].txt would match a1.txt but
    // not itself. The entry bxc is there as a decoy and is not asked for below. The names -x and
    // -d are also options of unzip.
    const auto zip = folder.file("names.zip", write_archive("zip", {{"b*c", "star"},
                                                                    {"b?c", "question"},
                                                                    {"bxc", "x"},
                                                                    {"a[1].txt", "bracket"},
                                                                    {"-x", "dash"},
                                                                    {"-d", "dash d"}}));
    for (const auto& [name, contents] : std::map<std::string, std::string>{{"b*c", "star"},
                                                                           {"b?c", "question"},
                                                                           {"a[1].txt", "bracket"},
                                                                           {"-x", "dash"},
                                                                           {"-d", "dash d"}}) {
        std::string why_not;
        auto stream = open_with_unzip(zip, name, why_not);
        ASSERT_TRUE(stream) << why_not;
        std::string error;
        EXPECT_EQ(read_all(*stream, error), contents) << name << ": " << error;
    }
}

TEST(UnzipEntry, MissingEntryFailsWithUnzipsWords) {
    if (!have_shared_archives()) {
        return;
    }
    std::string why_not;
    auto stream = open_with_unzip(shared_archive("pkzip110-implode.zip"), "NOPE", why_not);
    // Opening succeeds although the entry does not exist; the failure comes out at the first
    // reads, with a message that contains the name asked for.
    ASSERT_TRUE(stream) << why_not;
    std::string error;
    EXPECT_EQ(read_all(*stream, error), std::nullopt);
    EXPECT_NE(error.find("NOPE"), std::string::npos) << error;
}

TEST(UnzipEntry, EncryptedEntryFailsWithoutWaitingForAPassword) {
    // Traditional PKWARE encryption header of an entry whose password is not empty: unzip
    // must neither prompt nor hang.
    TempFolder folder;
    Bytes zip = write_archive("zip", {{"secret.txt", "secret"}});
    // Bit 0 marks the entry as encrypted and bit 3 announces a data descriptor, together 0x0009.
    // The flags are set in the central and in the local header so that the two agree. The stored
    // data stays as it was written, so no password can matter here.
    put16(zip, zip_records(zip)[0].central_header + 8, 0x0001 | 0x0008);
    put16(zip, zip_records(zip)[0].local_header + 6, 0x0001 | 0x0008);
    std::string why_not;
    auto stream = open_with_unzip(folder.file("secret.zip", zip), "secret.txt", why_not);
    ASSERT_TRUE(stream) << why_not;
    std::string error;
    // The result has to be an error. A child waiting for a password would block this read and the
    // test with it.
    EXPECT_EQ(read_all(*stream, error), std::nullopt);
}

TEST(UnzipEntry, StoppingEarlyEndsUnzip) {
    if (!have_shared_archives()) {
        return;
    }
    std::string why_not;
    auto stream = open_with_unzip(shared_archive("pkzip110-implode.zip"), "EDIT.ZIP", why_not);
    ASSERT_TRUE(stream) << why_not;
    Bytes buffer(100);
    // EDIT.ZIP holds 23303 bytes, so after these 100 most of the entry is still unread and the
    // stream is dropped in the middle of its data.
    EXPECT_EQ(stream->read(buffer), 100u);
    stream.reset(); // kills and reaps the child; a leak would show under the sanitizers
}

} // namespace
