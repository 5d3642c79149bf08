// A folder of the drive swapped for a link after DOS looked it up, or the drive's folder itself
// replaced, leads nowhere outside: each place is reached again beneath the folder the drive
// opened, through no link, whichever way the host walks it.
#include "dos/dos_test_support.hpp"
#include "pc/drives/host_tree.hpp"

#include <gtest/gtest.h>

namespace {

using namespace dos_test;
using pc::DosError;
using pc::drives::Access;
using pc::drives::HostTree;
using pc::drives::PathWalk;

// Changes the host folders behind a HostTree between a lookup and the use of its result. The
// fixture has a secret file outside and one of the same name inside, so a wrong step would find
// something to read or change. A test looks places up, swaps a folder for a link and then uses the
// old places. The parameter selects how the tree walks a path, and both ways must give the same
// answers.
class HostTreeSwapTest : public ::testing::TestWithParam<PathWalk> {
  protected:
    void SetUp() override {
        outside.write("SECRET.TXT", "outside");
        root.write("SUB/SECRET.TXT", "inside");
        root.write("SUB/DEEP/FILE.TXT", "deep");
    }
    // Puts a link to the outside folder where the drive's folder SUB was.
    void swap_sub_for_a_link() const {
        // The rename comes first to free the name SUB; the old contents live on as SUB.OLD, so the
        // places fail because of the link and not because the files are gone.
        fs::rename(root / "SUB", root / "SUB.OLD");
        fs::create_directory_symlink(outside.path(), root / "SUB");
    }

    TempFolder outside;
    TempFolder root;
};

TEST_P(HostTreeSwapTest, PlacesLookedUpBeforeASwapReachNothingOutside) {
    const HostTree tree(root.path(), GetParam());
    const auto sub = tree.folder(std::vector<std::string>{"SUB"});
    ASSERT_TRUE(sub);
    const auto secret = tree.find(*sub, "SECRET.TXT");
    ASSERT_TRUE(secret);
    // Taken before the swap, since a changed time or permission would not show in the contents.
    const auto outside_time = fs::last_write_time(outside / "SECRET.TXT");
    const auto outside_permissions = fs::status(outside / "SECRET.TXT").permissions();
    swap_sub_for_a_link();

    EXPECT_EQ(tree.open_file(secret->place, Access::read).error(), DosError::file_not_found);
    EXPECT_EQ(tree.read_start(secret->place, 100), "");
    EXPECT_EQ(tree.create_file(*sub, "NEW.TXT").error(), DosError::path_not_found);
    EXPECT_EQ(tree.make_folder(*sub, "MADE"), DosError::path_not_found);
    EXPECT_EQ(tree.remove_file(secret->name_place), DosError::file_not_found);
    EXPECT_EQ(tree.rename(secret->name_place, {}, "TAKEN.TXT"), DosError::path_not_found);
    EXPECT_EQ(tree.set_read_only(secret->place, true), DosError::file_not_found);
    // This call's result is not looked at; the comparison of the outside file's time below shows
    // whether it went through the link.
    tree.set_modified(secret->place, 0);
    EXPECT_FALSE(tree.modified_time(secret->place));
    EXPECT_TRUE(tree.list(*sub).empty());
    EXPECT_FALSE(tree.find(*sub, "SECRET.TXT"));
    EXPECT_FALSE(tree.folder(std::vector<std::string>{"SUB", "DEEP"}));

    EXPECT_EQ(outside.read("SECRET.TXT"), "outside");
    EXPECT_EQ(fs::last_write_time(outside / "SECRET.TXT"), outside_time);
    EXPECT_EQ(fs::status(outside / "SECRET.TXT").permissions(), outside_permissions);
    // One entry means that neither NEW.TXT nor MADE was created outside.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(root / "TAKEN.TXT"));
}

TEST_P(HostTreeSwapTest, ADriveFolderReplacedByALinkKeepsTheFolderItBeganWith) {
    TempFolder parent;
    const fs::path drive_folder = parent / "drive";
    fs::create_directory(drive_folder);
    const HostTree tree(drive_folder, GetParam());
    fs::rename(drive_folder, parent / "moved");
    fs::create_directory_symlink(outside.path(), drive_folder);

    const auto created = tree.create_file({}, "LATER.TXT");
    ASSERT_TRUE(created);
    // The tree stays with the folder it opened, so the new file turns up under the folder's new
    // name and not behind the link at the old path.
    EXPECT_TRUE(fs::exists(parent / "moved" / "LATER.TXT"));
    EXPECT_FALSE(fs::exists(outside / "LATER.TXT"));
    EXPECT_FALSE(tree.find({}, "SECRET.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Walks, HostTreeSwapTest,
                         ::testing::Values(PathWalk::kernel_where_available,
                                           PathWalk::name_by_name));

} // namespace
