// The names a host tree keeps per folder between lookups: they follow what DOS changes there and
// what is changed on the host behind its back, and give the same answers as a fresh tree.
#include "dos/dos_test_support.hpp"
#include "pc/drives/host_tree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace dos_test;
using pc::DosError;
using pc::drives::HostTree;

// Checks that one HostTree which has already looked up names keeps giving right answers while its
// folders change. The fixture fills a temporary folder, keeps one tree on it for the whole test
// and looks up a missing name in the root and in Sub, so both folders have been consulted before a
// test begins. The tests then change files through the tree or directly on the host and ask the
// same tree again, in places comparing its listing with that of a tree made on the spot.
std::vector<std::string> names_in(const HostTree& tree, const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : tree.list(folder)) {
        names.push_back(entry.dos_name);
    }
    return names;
}

std::string host_name_found(const HostTree& tree, const fs::path& folder, const char* dos_name) {
    const auto entry = tree.find(folder, dos_name);
    return entry ? entry->place.filename().string() : std::string();
}

class HostTreeListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root.write("old.txt", "o");
        fs::create_directory(root / "Sub");
        // Every lookup below starts from names the tree already keeps.
        ASSERT_FALSE(tree.find(fs::path(), "NEW.TXT"));
        ASSERT_FALSE(tree.find(sub(), "NEW.TXT"));
    }
    static fs::path sub() { return "Sub"; }
    // The answers of a tree that keeps nothing yet, to compare with.
    std::vector<std::string> fresh_names(const fs::path& folder) const {
        return names_in(HostTree(root.path()), folder);
    }

    // Must stay declared before the tree, whose initialiser takes the path of this folder.
    TempFolder root;
    HostTree tree{root.path()};
};

TEST_F(HostTreeListingTest, WhatDosCreatesRemovesAndRenamesIsSeenAtOnce) {
    const auto created = tree.create_file(fs::path(), "NEW.TXT");
    ASSERT_TRUE(created);
    EXPECT_EQ(host_name_found(tree, fs::path(), "NEW.TXT"), "NEW.TXT");

    ASSERT_EQ(tree.rename(fs::path() / "NEW.TXT", sub(), "MOVED.TXT"), DosError::none);
    EXPECT_FALSE(tree.find(fs::path(), "NEW.TXT"));
    EXPECT_EQ(host_name_found(tree, sub(), "MOVED.TXT"), "MOVED.TXT");

    ASSERT_EQ(tree.make_folder(fs::path(), "MADE"), DosError::none);
    ASSERT_EQ(tree.remove_file(fs::path() / "old.txt"), DosError::none);
    EXPECT_FALSE(tree.find(fs::path(), "OLD.TXT"));
    EXPECT_EQ(names_in(tree, fs::path()), (std::vector<std::string>{"MADE", "SUB"}));
    EXPECT_EQ(names_in(tree, sub()), std::vector<std::string>{"MOVED.TXT"});

    ASSERT_EQ(tree.remove_folder(fs::path() / "MADE"), DosError::none);
    EXPECT_FALSE(tree.folder(std::vector<std::string>{"MADE"}));
    EXPECT_EQ(names_in(tree, fs::path()), fresh_names(fs::path()));
}

TEST_F(HostTreeListingTest, ChangesMadeOnTheHostAreSeenOnTheNextLookup) {
    root.write("Sub/Later.txt", "l");
    EXPECT_EQ(host_name_found(tree, sub(), "LATER.TXT"), "Later.txt");
    root.write("New.txt", "n");
    fs::remove(root / "old.txt");
    EXPECT_EQ(host_name_found(tree, fs::path(), "NEW.TXT"), "New.txt");
    EXPECT_FALSE(tree.find(fs::path(), "OLD.TXT"));
    EXPECT_EQ(names_in(tree, fs::path()), (std::vector<std::string>{"NEW.TXT", "SUB"}));

    // A host change just before one of DOS's own is not lost with it.
    root.write("Sub/Other.txt", "h");
    ASSERT_EQ(tree.make_folder(sub(), "MADE"), DosError::none);
    EXPECT_EQ(names_in(tree, sub()), fresh_names(sub()));
    EXPECT_EQ(host_name_found(tree, sub(), "OTHER.TXT"), "Other.txt");
}

TEST_F(HostTreeListingTest, OfSpellingsDosChangesTheFirstInByteOrderStaysTheOneSeen) {
    root.write("new.txt", "lower");
    EXPECT_EQ(host_name_found(tree, fs::path(), "NEW.TXT"), "new.txt");
    const auto created = tree.create_file(fs::path(), "NEW.TXT");
    ASSERT_TRUE(created);
    EXPECT_EQ(host_name_found(tree, fs::path(), "NEW.TXT"), "NEW.TXT");
    ASSERT_EQ(tree.remove_file(fs::path() / "NEW.TXT"), DosError::none);
    EXPECT_EQ(host_name_found(tree, fs::path(), "NEW.TXT"), "new.txt");
    ASSERT_EQ(tree.rename(fs::path() / "new.txt", fs::path(), "NEW.TXT"), DosError::none);
    EXPECT_EQ(host_name_found(tree, fs::path(), "NEW.TXT"), "NEW.TXT");
    EXPECT_EQ(names_in(tree, fs::path()), fresh_names(fs::path()));
}

} // namespace
