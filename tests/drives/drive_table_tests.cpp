// The drive letters of a machine from its description, and disks changing in a floppy drive.
#include "dos/dos_test_support.hpp"
#include "pc/core/control_flow.hpp"
#include "pc/drives/drive_table.hpp"

#include <gtest/gtest.h>

namespace {

using namespace dos_test;
using pc::drives::DriveTable;
using pc::drives::MediaState;

// Builds drive tables from machine descriptions and checks which letters exist, which descriptions
// are refused, and what a floppy drive keeps when its disk changes. A description is checked while
// the table is built, so the temporary folders must exist first and a bad description shows as an
// exception from the constructor. After that, drives are looked up by letter, and a letter without
// a drive gives a null pointer.
TEST(DriveTable, FloppyDrivesComeFromTheBiosAndFixedDrivesFromTheDescription) {
    TempFolder c;
    TempFolder e;
    pc::MachineConfig config;
    config.floppy_drives = 2;
    config.drives = {fixed_drive('C', c.path()), fixed_drive('E', e.path())};
    const DriveTable table(config);
    EXPECT_EQ(table.drive('A')->media(), MediaState::no_disk);
    EXPECT_EQ(table.drive('B')->media(), MediaState::no_disk);
    EXPECT_EQ(table.drive('C')->media(), MediaState::ready);
    EXPECT_EQ(table.drive('D'), nullptr);
    EXPECT_EQ(table.drive('E')->kind(), pc::drives::MediaKind::fixed);
    EXPECT_EQ(table.current(), 'C');
    // Counts letters up to the last drive and not the drives: E: is the fifth letter, although D:
    // does not exist.
    EXPECT_EQ(table.letter_count(), 5);
}

TEST(DriveTable, TheCurrentDriveFallsBackToOneThatExists) {
    pc::MachineConfig config; // A: only, as without any --drive
    config.current_drive = 'C';
    EXPECT_EQ(DriveTable(config).current(), 'A');
    TempFolder z;
    config.drives = {fixed_drive('Z', z.path())};
    // A single drive at Z: is enough to make the count 26.
    EXPECT_EQ(DriveTable(config).letter_count(), 26);
}

TEST(DriveTable, DescriptionsThatCannotBeMetAreRefusedClearly) {
    TempFolder c;
    const auto refused = [](std::vector<pc::DriveSpec> drives) {
        pc::MachineConfig config;
        config.drives = std::move(drives);
        // The variable needs its name: DriveTable(config) alone as a statement would declare a new
        // variable called config and not build a table from this one.
        EXPECT_THROW(DriveTable table(config), std::invalid_argument);
    };
    // In turn: a letter given twice, a host folder that does not exist, a floppy drive at C:, and
    // a drive letter that is no letter.
    refused({fixed_drive('C', c.path()), fixed_drive('C', c.path())});
    refused({fixed_drive('C', c / "missing")});
    refused({floppy_drive('C')});
    refused({fixed_drive('3', c.path())});
    auto drive = fixed_drive('C', c.path());
    // The host folder is valid here and just the starting folder in it is missing, which gives a
    // different exception type from the cases above.
    drive.current_folder = "\\NOWHERE";
    pc::MachineConfig config;
    config.drives = {drive};
    EXPECT_THROW(DriveTable table(config), pc::MachineRefused); // only the run can tell
}

TEST(DriveTable, ADiskChangeTakesTheFloppyDriveBackToItsRoot) {
    TempFolder first;
    TempFolder second;
    fs::create_directory(first / "SUB");
    pc::MachineConfig config;
    auto disk = fixed_drive('A', first.path());
    // Given in small letters but reported as \SUB, in DOS spelling.
    disk.current_folder = "\\sub";
    config.drives = {disk};
    DriveTable table(config);
    EXPECT_EQ(table.drive('A')->current_folder(), "\\SUB");
    const auto identity = table.drive('A')->disk_identity();

    table.insert_disk(fixed_drive('A', second.path()));
    // SUB exists on the first disk and not on the second, so keeping the old folder would leave
    // the drive in a place that is not there.
    EXPECT_EQ(table.drive('A')->current_folder(), "\\");
    EXPECT_NE(table.drive('A')->disk_identity(), identity);
    table.eject('A');
    EXPECT_EQ(table.drive('A')->media(), MediaState::no_disk);
    // The same disk put back is the same disk to the files open on it.
    table.insert_disk(fixed_drive('A', first.path()));
    // The identity follows the host folder and not the act of inserting: the same folder gives the
    // same value again after another disk and an empty drive.
    EXPECT_EQ(table.drive('A')->disk_identity(), identity);
    // Neither C: nor B: was described for this table, so there is nothing to eject or fill.
    EXPECT_THROW(table.eject('C'), std::invalid_argument);
    EXPECT_THROW(table.insert_disk(fixed_drive('B', first.path())), std::invalid_argument);
}

} // namespace
