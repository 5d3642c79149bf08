// Disk images as drives: FAT12 and FAT16 images that Debian's FAT tools made are read file by
// file, what DOS writes into an image is read back by mtools and found clean by fsck.fat, and
// damaged images give disk errors, never a crash or a write outside the image.
#include "dos_test_support.hpp"
#include "pc/drives/fat/fat_check.hpp"
#include "pc/drives/fat/fat_volume.hpp"
#include "support/fat_tools.hpp"

#include <random>
#include <sys/stat.h>

namespace {

using namespace dos_test;
using wenk_test::have_fat_tools;
using wenk_test::make_fat_image;
using wenk_test::mtools;
using wenk_test::quoted;
using wenk_test::run_tool;

// Bytes from a fixed seed: the C++ standard fixes the generator's sequence, so a failure can be
// repeated. Content without a regular pattern also shows up clusters read in the wrong order,
// which a run of equal bytes would hide.
std::string pattern_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = char(random() & 0xFF);
    }
    return bytes;
}

// Binary, so line ends stay as they are. A file that cannot be opened gives an empty string, not
// an exception.
std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces an existing file. The stream is a temporary, so the bytes are flushed and the file
// closed by the end of the statement, before a tool looks at it.
void write_file(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// Bytes poked into an image at an offset.
void poke(const fs::path& image, std::uint64_t offset, std::string_view bytes) {
    // Opened for reading and writing together: for writing alone the stream would cut the image to
    // nothing before the bytes went in.
    std::fstream file(image, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(offset));
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

// Keeps a list of the images a test makes and deletes them at the end, however the test leaves.
// Tests mount them through config, or through a copy of it when they need a new machine for each
// image.
class DiskImages : public DosTest {
  protected:
    void SetUp() override {
        if (!have_fat_tools()) {
            GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools is missing (scripts/install-deps.sh)";
        }
    }
    // An image made by mkfs.fat and filled by mtools.
    fs::path tool_made_image(const std::string& name, unsigned kilobytes) {
        // The path steps out of the folder that serves as C:, so the image does not show up as a
        // file on that drive. The folder's own name in front keeps images of different tests
        // apart.
        const fs::path image = c / ("../" + c.path().filename().string() + "-" + name);
        // Listed before it is made, so a half-made image is removed too.
        images.push_back(image);
        // EXPECT and not ASSERT, because a fatal assertion can only return from a function without
        // a result.
        EXPECT_EQ(make_fat_image(image, kilobytes).status, 0);
        return image;
    }
    void mount_in(char letter, const fs::path& image) {
        config.drives.push_back(fixed_drive(letter, image));
    }
    ~DiskImages() override {
        // Removing a file that is not there is no error, so an image that was never created does
        // no harm here.
        for (const auto& image : images) {
            fs::remove(image);
        }
    }
    std::vector<fs::path> images;
};

// A file read whole through DOS, or "<error N>".
std::string read_through_dos(Calls& calls, std::string_view path) {
    const auto opened = calls.open(path, 0x00);
    if (opened.failed) {
        return "<error " + std::to_string(opened.ax) + ">";
    }
    std::string whole;
    // Reads pieces of 16384 bytes until one comes back empty. A file of 150,000 bytes takes nine
    // full pieces, one of 2544 bytes and a last read of 0.
    while (true) {
        std::string piece;
        const auto got = calls.read(opened.ax, 0x4000, &piece);
        if (got.failed) {
            // The handle is closed on this way out as well; tests go on using DOS after a failed
            // read.
            calls.close(opened.ax);
            return "<error " + std::to_string(got.ax) + ">";
        }
        if (got.ax == 0) {
            break;
        }
        whole += piece;
    }
    calls.close(opened.ax);
    return whole;
}

TEST_F(DiskImages, FilesThatMtoolsPutOnAnImageReadThroughDos) {
    const fs::path host_big = c / "big.bin";
    const std::string big = pattern_bytes(150'000, 1);
    write_file(host_big, big);
    write_file(c / "readme.txt", "from mtools\r\n");
    struct Image {
        std::string name;
        unsigned kilobytes;
    };
    // The order matters: the images are mounted by their place in the list, the diskette as D: and
    // the hard disk as E:.
    for (const auto& [name, kilobytes] : {Image{"floppy.img", 1440}, Image{"hard.img", 20480}}) {
        const fs::path image = tool_made_image(name, kilobytes);
        ASSERT_EQ(mtools("mmd", image, "::/SUB").status, 0);
        ASSERT_EQ(
            mtools("mcopy", image, quoted((c / "readme.txt").string()) + " ::/README.TXT").status,
            0);
        ASSERT_EQ(mtools("mcopy", image, quoted(host_big.string()) + " ::/SUB/BIG.BIN").status, 0);
        ASSERT_EQ(mtools("mlabel", image, "::SUITE").status, 0);

        // Checks the volume directly, before DOS is involved. It is closed at the end of each
        // round, ahead of the mounts further down.
        pc::drives::fat::FatVolume volume(image, pc::drives::fat::ImageAccess::read_only);
        EXPECT_EQ(volume.own_label(), "SUITE") << name;
        const auto listed = volume.list("SUB");
        ASSERT_EQ(listed.size(), 1u) << name;
        EXPECT_EQ(listed[0].dos_name, "BIG.BIN");
        EXPECT_EQ(listed[0].size, big.size());
    }
    mount_in('D', images[0]);
    mount_in('E', images[1]);
    run([&](Calls& calls) {
        for (const char drive : {'D', 'E'}) {
            const std::string root = std::string(1, drive) + ":\\";
            EXPECT_EQ(read_through_dos(calls, root + "README.TXT"), "from mtools\r\n") << drive;
            // The path is in small letters while the folder and file were made in capitals, so the
            // lookup has to ignore case. Comparing inside EXPECT_TRUE keeps 150,000 binary bytes
            // out of a failure message.
            EXPECT_TRUE(read_through_dos(calls, root + "sub\\big.bin") == big) << drive;
        }
        pc::Registers space;
        space.set_ah(0x36);
        space.dx = 4; // D:
        space = calls.dos(space);
        EXPECT_EQ(space.cx, 512);
        // 2880 sectors less 1 boot sector, 18 for two allocation tables and 14 for the root folder
        // leave 2847, with one sector to a cluster.
        EXPECT_EQ(space.dx, 2847); // the clusters of a 1.44 MB diskette
        // The division truncates to 292, so the bound is 2555. The big file takes 293 clusters,
        // and README.TXT and SUB take more, so the free count lies below it.
        EXPECT_LT(space.bx, 2847 - 150'000 / 512);
    });
}

TEST_F(DiskImages, APartitionedHardDiskImageMountsItsFirstFatPartition) {
    const fs::path volume = tool_made_image("part.img", 10240);
    write_file(c / "inside.txt", "in the partition");
    ASSERT_EQ(
        mtools("mcopy", volume, quoted((c / "inside.txt").string()) + " ::/INSIDE.TXT").status, 0);
    // A master boot record with one FAT16 partition at sector 63, the volume after it.
    std::string disk(63 * 512, '\0');
    // Two sectors to a kilobyte: 20480.
    const std::uint32_t sectors = 10240 * 2;
    std::string entry(16, '\0');
    // In a partition entry byte 4 is the type, bytes 8 to 11 the first sector and bytes 12 to 15
    // the sector count, low byte first. The start of 63 fits in its lowest byte.
    entry[4] = 0x06;
    entry[8] = 63;
    for (int i = 0; i < 4; ++i) {
        // 20480 is 5000h, stored as 00 50 00 00.
        entry[12 + i] = char((sectors >> (8 * i)) & 0xFF);
    }
    // The first of the four entries in the partition table. The other three stay zero, that is
    // unused.
    disk.replace(0x1BE, 16, entry);
    disk[510] = char(0x55);
    disk[511] = char(0xAA);
    const fs::path whole = c / "disk.img";
    // The boot record is padded to 63 sectors, so the volume begins at byte 32256, just where the
    // entry says.
    write_file(whole, disk + file_text(volume));
    mount_in('D', whole);
    run([&](Calls& calls) {
        EXPECT_EQ(read_through_dos(calls, "D:\\INSIDE.TXT"), "in the partition");
    });
}

// Takes an image through creating, growing, cutting, deleting and renaming, then lets outside
// tools judge the result. Each step changes the allocation table or a folder, and a slip in either
// would show in the listing or in fsck.fat.
TEST_F(DiskImages, WhatDosWritesMtoolsReadsAndFsckFindsClean) {
    const std::string grown = pattern_bytes(300'000, 2);
    for (const auto& [name, kilobytes] :
         {std::pair{"floppy.img", 1440u}, std::pair{"hard.img", 20480u}}) {
        const fs::path image = tool_made_image(name, kilobytes);
        pc::MachineConfig one = config;
        one.drives.push_back(fixed_drive('D', image));
        pc::Machine machine(one);
        dos_test::run(machine, [&](Calls& calls) {
            EXPECT_FALSE(calls.dos_path(0x39, "D:\\SUB").carry());
            EXPECT_FALSE(calls.dos_path(0x39, "D:\\OLD").carry());
            const auto handle = calls.create("D:\\SUB\\GROWN.BIN").ax;
            // Thirty writes of 10,000 bytes, which do not end on sector borders, so clusters are
            // both filled up and newly chained.
            for (std::size_t at = 0; at < grown.size(); at += 10'000) {
                EXPECT_EQ(calls.write(handle, grown.substr(at, 10'000)).ax, 10'000);
            }
            calls.close(handle);
            const auto again = calls.open("D:\\SUB\\GROWN.BIN", 0x02).ax;
            calls.seek(again, 1000, 0);
            // The file shrinks from 300,000 bytes to the 1000 before the file pointer. The
            // clusters behind must be freed, or fsck.fat would report them.
            EXPECT_EQ(calls.write(again, "").ax, 0); // a write of nothing cuts the file there
            calls.close(again);
            calls.close(calls.create("D:\\GONE.TXT").ax);
            const auto kept = calls.create("D:\\KEEP.TXT").ax;
            calls.write(kept, "kept");
            calls.close(kept);
            EXPECT_FALSE(calls.dos_path(0x41, "D:\\GONE.TXT").carry());
            EXPECT_FALSE(calls.dos_path(0x3A, "D:\\OLD").carry());
            calls.put(Calls::second_path_offset, "D:\\KEPT.TXT");
            pc::Registers rename;
            rename.set_ah(0x56);
            // Function 56h takes the old name in DS:DX and the new one in ES:DI, so both segments
            // have to be set.
            rename.ds = rename.es = calls.data_segment();
            rename.dx = Calls::path_offset;
            rename.di = Calls::second_path_offset;
            calls.put(Calls::path_offset, "D:\\KEEP.TXT");
            EXPECT_FALSE(calls.dos(rename).carry());
        });
        // The machine is still in scope here, so its writes must have reached the image file by
        // the end of the run, not only when it is destroyed.
        EXPECT_EQ(mtools("mtype", image, "::/KEPT.TXT").output, "kept") << name;
        EXPECT_EQ(mtools("mtype", image, "::/SUB/GROWN.BIN").output, grown.substr(0, 1000)) << name;
        const auto listing = mtools("mdir", image, "-b ::/").output;
        EXPECT_EQ(listing.find("GONE"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("OLD"), std::string::npos) << listing;
        // With -n the tool only reports and repairs nothing; status 0 means it found no errors.
        const auto check = run_tool("fsck.fat -n " + quoted(image.string()));
        EXPECT_EQ(check.status, 0) << name << ": " << check.output;
    }
}

TEST_F(DiskImages, DamagedImagesGiveDiskErrorsAndNothingOutsideTheImage) {
    // On a 1.44 MB diskette: the FAT at byte 512, the root folder at 9728, cluster 2 at 16896.
    constexpr std::uint64_t fat = 512;
    // One boot sector and two tables of nine sectors come first, which makes 19.
    constexpr std::uint64_t root = 19 * 512;
    struct Damage {
        std::string what;
        std::uint64_t offset;
        std::string bytes;
    };
    // FAT12 entries take 12 bits, so cluster 2's begins at byte 3 of the table and ends in the low
    // half of byte 4. F0 0F there reads as FF0h, or 4080, while the last cluster is 2848. In a
    // folder entry the first cluster is at byte 26, and the second entry starts at byte 32.
    const Damage damages[] = {
        // README.TXT's first cluster (2) links to itself: a chain that loops.
        {"loop", fat + 3, std::string("\x02\x00", 2)},
        // Cluster 2 links past the last cluster.
        {"past the end", fat + 3, std::string("\xF0\x0F", 2)},
        // The entry's first cluster lies past the disk (the label takes the first entry).
        {"entry past the disk", root + 32 + 26, std::string("\xFF\x0F", 2)},
        // The parameter block claims more sectors than the image holds: the size decides.
        {"lying parameter block", 0x13, std::string("\xFF\xFF", 2)},
    };
    const std::string text = pattern_bytes(2000, 3);
    write_file(c / "readme.bin", text);
    for (const auto& damage : damages) {
        const fs::path image = tool_made_image("damaged.img", 1440);
        ASSERT_EQ(
            mtools("mcopy", image, quoted((c / "readme.bin").string()) + " ::/README.TXT").status,
            0);
        // Damaged after mcopy has finished, so the tool worked on a sound image, and before the
        // machine mounts it.
        poke(image, damage.offset, damage.bytes);
        const auto size_before = fs::file_size(image);
        pc::MachineConfig one = config;
        one.drives.push_back(fixed_drive('D', image));
        pc::Machine machine(one);
        std::string got;
        dos_test::run(machine, [&](Calls& calls) {
            got = read_through_dos(calls, "D:\\README.TXT");
            // Writes to the damaged volume as well: finding free clusters there must not lead
            // outside the image. A refused create is accepted.
            const auto handle = calls.create("D:\\NEW.TXT");
            if (!handle.failed) {
                calls.write(handle.ax, pattern_bytes(5000, 4));
                calls.close(handle.ax);
            }
        });
        if (damage.what == "lying parameter block") {
            EXPECT_EQ(got, text);
        } else {
            // Either an error text or differing bytes will do; the test only rules out the file
            // appearing intact.
            EXPECT_TRUE(got != text) << damage.what;
        }
        // An offset worked out from a bad cluster number and written to would have made the file
        // longer.
        EXPECT_EQ(fs::file_size(image), size_before) << damage.what;
        EXPECT_FALSE(pc::drives::fat::check_image(image).empty()) << damage.what;
        // The next round makes an image of the same name, so this one goes now, together with its
        // place in the list.
        fs::remove(image);
        images.pop_back();
    }
    // An image of no diskette size whose parameter block lies cannot be mounted at all.
    const fs::path odd = c / "odd.img";
    write_file(odd, std::string(100'000, '\0'));
    EXPECT_THROW(pc::drives::fat::FatVolume(odd, pc::drives::fat::ImageAccess::read_only),
                 std::invalid_argument);
}

TEST_F(DiskImages, AnImageMountedForWritingIsLockedAgainstASecondMount) {
    const fs::path image = tool_made_image("locked.img", 1440);
    pc::drives::fat::FatVolume first(image, pc::drives::fat::ImageAccess::read_write);
    // Caught by hand because the message is checked too: it has to say that the image is in use.
    // The first volume stays open throughout, and with it the lock.
    try {
        pc::drives::fat::FatVolume second(image, pc::drives::fat::ImageAccess::read_write);
        ADD_FAILURE() << "a second mount for writing was allowed";
    } catch (const std::invalid_argument& refused) {
        EXPECT_NE(std::string(refused.what()).find("in use"), std::string::npos) << refused.what();
    }
    // The lock is against a second writer only; reading beside the first mount is allowed.
    EXPECT_NO_THROW(pc::drives::fat::FatVolume(image, pc::drives::fat::ImageAccess::read_only));
}

TEST_F(DiskImages, AnImageWithoutWriteBitsIsAWriteProtectedDisk) {
    const fs::path image = tool_made_image("protected.img", 1440);
    ::chmod(image.c_str(), 0444);
    const std::string before = file_text(image);
    config.floppy_drives = 1;
    // The drive's read_only flag is not set, so the protection has to come from the file's
    // permission bits.
    pc::DriveSpec floppy = fixed_drive('A', image);
    config.drives.push_back(floppy);
    FakeBios bios(machine());
    // With no handler installed DOS puts up its own prompt, and this key answers it with Fail,
    // which the create then returns as 53h.
    bios.typed_later = {'F'};
    run([&](Calls& calls) {
        const auto created = calls.create("A:\\NEW.TXT");
        EXPECT_TRUE(created.failed);
        EXPECT_EQ(created.ax, 0x53);
    });
    EXPECT_NE(bios.screen().find("Write protect error"), std::string::npos) << bios.screen();
    EXPECT_NE(bios.screen().find("Abort, Retry, Fail?"), std::string::npos) << bios.screen();
    EXPECT_TRUE(file_text(image) == before);
}

// Interrupt 13h by cylinder, head and sector: AH status (carry), AL the sectors moved.
pc::Registers bios_disk(Calls& calls, std::uint8_t function, std::uint8_t unit,
                        std::uint16_t sector_cx = 0x0001, std::uint8_t count = 1) {
    pc::Registers registers;
    registers.set_ah(function);
    registers.set_al(count);
    // CH is the track and CL the sector, counted from 1, so the default 0001h is the first sector
    // of the disk. The head is fixed at 0.
    registers.cx = sector_cx;
    registers.set_dh(0);
    registers.set_dl(unit);
    registers.es = calls.data_segment();
    // Each call uses the same buffer: a read overwrites what an earlier one left, and a write
    // sends whatever is there.
    registers.bx = Calls::scratch_offset;
    calls.context().cpu().interrupt(0x13, registers);
    return registers;
}

TEST_F(DiskImages, TheBiosReadsAndWritesTheImagesSectorsAndSeesTheDiskChange) {
    const fs::path first = tool_made_image("first.img", 1440);
    const fs::path second = tool_made_image("second.img", 720);
    config.floppy_drives = 1;
    config.drives.push_back(fixed_drive('A', first));
    // Taken from the host file before the machine starts, to have something independent to compare
    // the BIOS read with.
    const std::string boot = file_text(first).substr(0, 512);
    run([&](Calls& calls) {
        auto read = bios_disk(calls, 0x02, 0x00);
        ASSERT_FALSE(read.carry());
        EXPECT_EQ(read.al(), 1);
        EXPECT_TRUE(calls.text_at(Calls::scratch_offset, 512) == boot);
        // Sector 18 of head 0, track 0 is the last of its track; sector 19 is not there.
        EXPECT_FALSE(bios_disk(calls, 0x02, 0x00, 0x0012).carry());
        // Status 04h is "sector not found".
        EXPECT_EQ(bios_disk(calls, 0x02, 0x00, 0x0013).ah(), 0x04);
        // Placed after the reads, which would have overwritten it in the shared buffer.
        calls.put(Calls::scratch_offset, "written by the BIOS");
        EXPECT_FALSE(bios_disk(calls, 0x03, 0x00, 0x0112).carry()); // track 1, sector 18
        const auto parameters = bios_disk(calls, 0x08, 0x00);
        // Track and head are the highest numbers, counted from 0, so 79 and 1 mean 80 tracks and
        // two sides; the sector number counts from 1.
        EXPECT_EQ(parameters.ch(), 79);
        EXPECT_EQ(parameters.cl(), 18);
        EXPECT_EQ(parameters.dh(), 1);
        // The change line: a disk went in at power-on, then nothing until the overlay swaps it.
        EXPECT_EQ(bios_disk(calls, 0x16, 0x00).ah(), 0x06);
        // Asking clears the change, so the second query in a row reports none.
        EXPECT_EQ(bios_disk(calls, 0x16, 0x00).ah(), 0x00);
        machine().dos().insert_disk('A', second);
        const auto changed = bios_disk(calls, 0x16, 0x00);
        EXPECT_TRUE(changed.carry());
        EXPECT_EQ(changed.ah(), 0x06);
        EXPECT_EQ(bios_disk(calls, 0x08, 0x00).cl(), 9); // a 720 KB diskette
    });
    // Track 1's last sector on a diskette of 18 sectors a track and two sides.
    const std::uint64_t offset = ((1 * 2 + 0) * 18 + 17) * 512;
    // Track 1, head 0, sector 18 is sector 53 of the image counting from 0, which puts the text at
    // byte 27136. It is 19 characters long.
    EXPECT_EQ(file_text(first).substr(offset, 19), "written by the BIOS");
}

} // namespace
