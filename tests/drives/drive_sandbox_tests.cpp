// The host folder behind a drive as DOS sees it: found whatever the case, nothing outside it.
#include "dos/dos_test_support.hpp"
#include "pc/drives/host_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace dos_test;
using pc::drives::HostTree;

std::vector<std::string> names_in(const HostTree& tree, const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : tree.list(folder)) {
        names.push_back(entry.dos_name);
    }
    return names;
}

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
    EXPECT_EQ(names_in(tree, tree.root()),
              (std::vector<std::string>{"ALPHA.DOC", "BETA", "SUB", "ZETA.TXT"}));
}

TEST_F(HostTreeTest, FindsFilesWhateverTheirCase) {
    root.write("Wenk/Menu.Bat", "menu");
    const HostTree tree(root.path());
    const auto folder = tree.folder(std::vector<std::string>{"WENK"});
    ASSERT_TRUE(folder);
    const auto found = tree.find(*folder, "MENU.BAT");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->host_path.filename(), "Menu.Bat");
    EXPECT_EQ(found->size, 4u);
}

TEST_F(HostTreeTest, OfNamesThatReadTheSameInUpperCaseTheFirstInByteOrderIsSeen) {
    root.write("readme.txt", "lower");
    root.write("README.TXT", "upper");
    root.write("ReadMe.txt", "mixed");
    const HostTree tree(root.path());
    EXPECT_EQ(names_in(tree, tree.root()), std::vector<std::string>{"README.TXT"});
    EXPECT_EQ(tree.find(tree.root(), "README.TXT")->host_path.filename(), "README.TXT");
    fs::remove(root / "README.TXT");
    EXPECT_EQ(tree.find(tree.root(), "README.TXT")->host_path.filename(), "ReadMe.txt");
}

TEST_F(HostTreeTest, LinksThatLeaveTheFolderAreInvisibleAndLinksInsideAreFollowed) {
    outside.write("secret.txt", "secret");
    fs::create_directory(outside / "elsewhere");
    root.write("data/inside.txt", "inside");
    fs::create_symlink(outside / "secret.txt", root / "secret.txt");
    fs::create_directory_symlink(outside / "elsewhere", root / "escape");
    fs::create_symlink("../../../../../../../../etc/passwd", root / "passwd");
    fs::create_symlink(root / "data" / "inside.txt", root / "alias.txt");
    fs::create_directory_symlink(root / "data", root / "shortcut");
    const HostTree tree(root.path());

    EXPECT_EQ(names_in(tree, tree.root()),
              (std::vector<std::string>{"ALIAS.TXT", "DATA", "SHORTCUT"}));
    EXPECT_FALSE(tree.find(tree.root(), "SECRET.TXT"));
    EXPECT_FALSE(tree.find(tree.root(), "PASSWD"));
    EXPECT_FALSE(tree.folder(std::vector<std::string>{"ESCAPE"}));
    const auto alias = tree.find(tree.root(), "ALIAS.TXT");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->host_path, fs::canonical(root / "data" / "inside.txt"));
    EXPECT_TRUE(tree.folder(std::vector<std::string>{"SHORTCUT"}));
}

TEST_F(HostTreeTest, OnlyPlainFilesAndFoldersAreSeen) {
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);
    root.write("plain", "x");
    const HostTree tree(root.path());
    EXPECT_EQ(names_in(tree, tree.root()), std::vector<std::string>{"PLAIN"});
}

TEST_F(HostTreeTest, AFolderThatDoesNotExistCannotBeADrive) {
    EXPECT_THROW(HostTree(root / "missing"), std::invalid_argument);
    root.write("file", "x");
    EXPECT_THROW(HostTree(root / "file"), std::invalid_argument);
}

} // namespace
