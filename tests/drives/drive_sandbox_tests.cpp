// The host folder behind a drive as DOS sees it: found whatever the case, nothing outside it.
#include "dos/dos_test_support.hpp"
#include "pc/drives/host_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace dos_test;
using pc::DosError;
using pc::drives::Access;
using pc::drives::HostTree;

// Checks what a HostTree shows of a host folder and what it lets DOS change there. The tests build
// files, links and special files with host calls, make a tree on the folder and compare its
// answers with the host's own view. Lookups give an entry with the DOS name and host places
// relative to the root, and those places are then passed to the calls that open, remove or rename.
// This helper reduces a listing to its DOS names, in the order the tree gives them.
std::vector<std::string> names_in(const HostTree& tree, const fs::path& folder = {}) {
    std::vector<std::string> names;
    for (const auto& entry : tree.list(folder)) {
        names.push_back(entry.dos_name);
    }
    return names;
}

// Two separate temporary folders: root is the one given to the tree, and outside holds what must
// stay out of reach or unchanged.
class HostTreeTest : public ::testing::Test {
  protected:
    TempFolder outside;
    TempFolder root;
};

TEST_F(HostTreeTest, ListsWhatDosCanShowInOrderOfName) {
    root.write("zeta.txt", "z");
    root.write("Alpha.DOC", "a");
    root.write("beta", "b");
    root.write("a very long name.txt", "x");
    root.write("nul.txt", "device name");
    fs::create_directory(root / "Sub");
    const HostTree tree(root.path());
    // The long name does not fit eight characters and three, and NUL is a device name even with an
    // extension, so neither is listed. The order is that of the upper-case names, with folders
    // mixed in.
    EXPECT_EQ(names_in(tree), (std::vector<std::string>{"ALPHA.DOC", "BETA", "SUB", "ZETA.TXT"}));
}

TEST_F(HostTreeTest, FindsFilesWhateverTheirCase) {
    root.write("Wenk/Menu.Bat", "menu");
    const HostTree tree(root.path());
    // folder gives the host's spelling of the path, which find then takes as its starting place.
    const auto folder = tree.folder(std::vector<std::string>{"WENK"});
    ASSERT_TRUE(folder);
    const auto found = tree.find(*folder, "MENU.BAT");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->place.filename(), "Menu.Bat");
    EXPECT_EQ(found->size, 4u);
}

// Upper-case letters come before lower-case ones in byte order, so README.TXT is before
// ReadMe.txt, and that before readme.txt. Once the first is removed on the host, the same tree
// shows the second.
TEST_F(HostTreeTest, OfNamesThatReadTheSameInUpperCaseTheFirstInByteOrderIsSeen) {
    root.write("readme.txt", "lower");
    root.write("README.TXT", "upper");
    root.write("ReadMe.txt", "mixed");
    const HostTree tree(root.path());
    EXPECT_EQ(names_in(tree), std::vector<std::string>{"README.TXT"});
    EXPECT_EQ(tree.find({}, "README.TXT")->place.filename(), "README.TXT");
    fs::remove(root / "README.TXT");
    EXPECT_EQ(tree.find({}, "README.TXT")->place.filename(), "ReadMe.txt");
}

TEST_F(HostTreeTest, LinksThatLeaveTheFolderAreInvisibleAndLinksInsideAreFollowed) {
    outside.write("secret.txt", "secret");
    fs::create_directory(outside / "elsewhere");
    root.write("data/inside.txt", "inside");
    fs::create_symlink(outside / "secret.txt", root / "secret.txt");
    fs::create_directory_symlink(outside / "elsewhere", root / "escape");
    // At the host's root a further .. stays at the root, so the many steps up reach it from a
    // temporary folder of modest depth.
    fs::create_symlink("../../../../../../../../etc/passwd", root / "passwd");
    fs::create_symlink(root / "data" / "inside.txt", root / "alias.txt");
    fs::create_directory_symlink(root / "data", root / "shortcut");
    const HostTree tree(root.path());

    EXPECT_EQ(names_in(tree), (std::vector<std::string>{"ALIAS.TXT", "DATA", "SHORTCUT"}));
    EXPECT_FALSE(tree.find({}, "SECRET.TXT"));
    EXPECT_FALSE(tree.find({}, "PASSWD"));
    EXPECT_FALSE(tree.folder(std::vector<std::string>{"ESCAPE"}));
    const auto alias = tree.find({}, "ALIAS.TXT");
    ASSERT_TRUE(alias);
    // The place of a link is that of its target, relative to the root, even where the link was
    // written as an absolute path.
    EXPECT_EQ(alias->place, fs::path("data") / "inside.txt");
    EXPECT_TRUE(tree.folder(std::vector<std::string>{"SHORTCUT"}));
}

TEST_F(HostTreeTest, OnlyPlainFilesAndFoldersAreSeen) {
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    root.write("plain", "x");
    const HostTree tree(root.path());
    EXPECT_EQ(names_in(tree), std::vector<std::string>{"PLAIN"});
}

// Writes from offset 0 and does not cut the file, so a longer old text keeps its tail. A failed
// ASSERT here ends the helper but not the test that called it.
void write_through(const pc::drives::OpenedFile& file, std::string_view text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    ASSERT_EQ(file.body->write(0, bytes).count, text.size());
}

TEST_F(HostTreeTest, ANameThatNoPlainFileHoldsIsNeverOpened) {
    // Opening a FIFO can wait for a partner at the other end, so a tree that opened it first and
    // checked afterwards could hang the test.
    ASSERT_EQ(mkfifo((root / "CONFIG.SYS").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", root / "NULL.TXT");
    // The harmless null device, where the host lets a test make a device node.
    const bool has_device =
        ::mknod((root / "DEVICE.TXT").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    const HostTree tree(root.path());
    EXPECT_EQ(tree.create_file({}, "CONFIG.SYS").error(), DosError::access_denied);
    EXPECT_EQ(tree.create_file({}, "NULL.TXT").error(), DosError::access_denied);
    EXPECT_EQ(tree.open_file("CONFIG.SYS", Access::read_write).error(), DosError::access_denied);
    // Making a device node usually needs privileges; without them these two checks are left out
    // and the others still count.
    if (has_device) {
        EXPECT_EQ(tree.create_file({}, "DEVICE.TXT").error(), DosError::access_denied);
        EXPECT_EQ(tree.open_file("DEVICE.TXT", Access::read).error(), DosError::access_denied);
    }
}

TEST_F(HostTreeTest, CreatingANameAPlainFileHoldsEmptiesThatFile) {
    root.write("FULL.TXT", "old contents");
    root.write("EMPTY.TXT", "");
    const HostTree tree(root.path());
    for (const char* name : {"FULL.TXT", "EMPTY.TXT", "NEW.TXT"}) {
        const auto created = tree.create_file({}, name);
        ASSERT_TRUE(created) << name;
        EXPECT_EQ(created->body->size(), 0u) << name;
        EXPECT_TRUE(created->body->writable()) << name;
        struct stat status {};
        ASSERT_EQ(::stat((root / name).c_str(), &status), 0) << name;
        // The inode in the entry must be that of the file now under the name, so a body opened on
        // some other file would be noticed.
        EXPECT_EQ(created->identity.inode, std::uint64_t(status.st_ino)) << name;
        write_through(*created, "new");
        EXPECT_EQ(root.read(name), "new") << name;
    }
}

TEST_F(HostTreeTest, AFileWithAnotherHostLinkIsReplacedNotWrittenThrough) {
    outside.write("shared.txt", "outside");
    fs::create_hard_link(outside / "shared.txt", root / "HARD.TXT");
    // Both names share one inode with the outside file: one is used for creating, the other for
    // opening to write.
    fs::create_hard_link(outside / "shared.txt", root / "OPEN.TXT");
    const HostTree tree(root.path());
    const auto created = tree.create_file({}, "HARD.TXT");
    ASSERT_TRUE(created);
    write_through(*created, "new");
    const auto opened = tree.open_file("OPEN.TXT", Access::read_write);
    ASSERT_TRUE(opened);
    write_through(*opened, "OUT");
    EXPECT_EQ(outside.read("shared.txt"), "outside");
    EXPECT_EQ(root.read("HARD.TXT"), "new");
    // The private copy keeps the old contents: OUT goes over the first three bytes of outside and
    // gives OUTside.
    EXPECT_EQ(root.read("OPEN.TXT"), "OUTside");
    // Breaking the link must leave no further name that DOS can see in the folder.
    EXPECT_EQ(names_in(tree), (std::vector<std::string>{"HARD.TXT", "OPEN.TXT"}));
}

TEST_F(HostTreeTest, RemovingOrRenamingALinkChangesTheLinkAndNotItsTarget) {
    root.write("data/target.txt", "kept");
    fs::create_symlink(root / "data" / "target.txt", root / "inlink.txt");
    fs::create_symlink(root / "data" / "target.txt", root / "moved.txt");
    fs::create_directory_symlink(root / "data", root / "folder");
    const HostTree tree(root.path());
    const auto link = tree.find({}, "INLINK.TXT");
    ASSERT_TRUE(link);
    // name_place is where the link itself stands, while place is its target; passing place here
    // would remove the target.
    EXPECT_EQ(tree.remove_file(link->name_place), DosError::none);
    const auto moved = tree.find({}, "MOVED.TXT");
    ASSERT_TRUE(moved);
    EXPECT_EQ(tree.rename(moved->name_place, {}, "NEW.TXT"), DosError::none);
    const auto folder = tree.find({}, "FOLDER");
    ASSERT_TRUE(folder);
    // The folder behind the link is not empty, yet the call succeeds, because it takes away just
    // the link.
    EXPECT_EQ(tree.remove_folder(folder->name_place), DosError::none);
    EXPECT_EQ(root.read("data/target.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(root / "NEW.TXT"));
    EXPECT_EQ(names_in(tree), (std::vector<std::string>{"DATA", "NEW.TXT"}));
}

TEST_F(HostTreeTest, AFolderThatDoesNotExistCannotBeADrive) {
    EXPECT_THROW(HostTree(root / "missing"), std::invalid_argument);
    root.write("file", "x");
    // A path that exists but is a plain file is refused in the same way as a missing one.
    EXPECT_THROW(HostTree(root / "file"), std::invalid_argument);
}

} // namespace
