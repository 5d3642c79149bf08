// Free-space figures as function 36h gives them, and the sectors interrupt 25h reads.
#include "pc/drives/disk_geometry.hpp"

#include <gtest/gtest.h>

namespace {

using namespace pc::drives;

// What a program computes from the figures, as 32-bit numbers read as signed.
std::int32_t signed_product(const DiskFigures& figures) {
    // The cast makes the whole product unsigned, so it wraps instead of overflowing a signed int.
    // A product from 2^31 up to 2^32 - 1 then comes out negative, which is what the tests look
    // for.
    return std::int32_t(std::uint32_t(figures.sectors_per_cluster) * figures.bytes_per_sector *
                        figures.free_clusters);
}

TEST(DiskFigures, GivenFiguresComeOutExactly) {
    // Each of these can be split into factors of at most 65,535. For example, 999,999 is 21 x
    // 47,619 and 123,456,789 is 32,463 x 3,803.
    const std::uint64_t figures[] = {0,         512,       999'999,     1'000'000,
                                     1'457'664, 2'000'000, 123'456'789, 2'000'000'000};
    for (const std::uint64_t free : figures) {
        const DiskFigures got = figures_for_free_bytes(free);
        EXPECT_EQ(got.free_bytes(), free) << free;
        EXPECT_GE(got.total_clusters, got.free_clusters) << free;
        // With 0 bytes free only the count of free clusters may be zero; the two sizes must stay
        // positive.
        EXPECT_GT(got.sectors_per_cluster, 0) << free;
        EXPECT_GT(got.bytes_per_sector, 0) << free;
    }
}

TEST(DiskFigures, TheSplitIsTheDocumentedOne) {
    const DiskFigures million = figures_for_free_bytes(1'000'000);
    EXPECT_EQ(million.sectors_per_cluster, 1);
    // 1,000,000 is no multiple of 512. The unit must be at least 16 bytes to bring the count to
    // 65,535 or less, and 16 divides the figure exactly: 62,500 x 16.
    EXPECT_EQ(million.bytes_per_sector, 16);
    EXPECT_EQ(million.free_clusters, 62'500);
    const DiskFigures short_of_it = figures_for_free_bytes(999'999);
    // None of the sizes from 16 to 20 divides 999,999, so 21 is the first that gives a whole count
    // within 16 bits.
    EXPECT_EQ(short_of_it.bytes_per_sector, 21);
    EXPECT_EQ(short_of_it.free_clusters, 47'619);
    const DiskFigures floppy = figures_for_free_bytes(1'457'664);
    // 2847 x 512 is exactly 1,457,664, so the usual sector size is kept although smaller units
    // would also fit.
    EXPECT_EQ(floppy.bytes_per_sector, 512);
    EXPECT_EQ(floppy.sectors_per_cluster, 1);
    EXPECT_EQ(floppy.free_clusters, 2847);
}

TEST(DiskFigures, ProductsStayBelowTwoToTheThirtyFirst) {
    // The largest positive signed 32-bit number, the first one past it, a figure past 32 bits, and
    // the largest 64-bit value.
    const std::uint64_t large[] = {0x7FFFFFFFull, 0x80000000ull, 5'000'000'000ull,
                                   std::uint64_t(-1)};
    for (const std::uint64_t free : large) {
        const DiskFigures got = figures_for_free_bytes(free);
        EXPECT_GT(signed_product(got), 0) << free;
        EXPECT_LE(got.free_bytes(), largest_reported_bytes) << free;
        // The figure must also stay within 64 MiB of the limit, so a cap that reports far too
        // little fails as well.
        EXPECT_GT(got.free_bytes(), largest_reported_bytes - 64 * 1024 * 1024) << free;
    }
    const DiskFigures host = figures_from_host(900'000'000'000ull, 2'000'000'000'000ull);
    EXPECT_GT(signed_product(host), 0);
    EXPECT_EQ(host.bytes_per_sector, 512);
    EXPECT_GE(host.total_clusters, host.free_clusters);
}

TEST(DiskFigures, AHostBeyondSixteenBitsReportsTheLargestDiskDosFiveMakes) {
    const DiskFigures host = figures_from_host(900'000'000'000ull, 2'000'000'000'000ull);
    EXPECT_EQ(host.sectors_per_cluster, 64);
    EXPECT_EQ(host.total_clusters, largest_fat16_clusters);
    // In clusters of 64 x 512 bytes the host has about 61 million in all and 27 million free. Both
    // are cut to the same limit, so the disk looks empty.
    EXPECT_EQ(host.free_clusters, largest_fat16_clusters);
}

TEST(DiskFigures, ADiskOfAGivenSizeHasTheSmallestClustersThatCountItIn16Bits) {
    struct Case {
        std::uint64_t size, free;
        std::uint16_t sectors_per_cluster, total, free_clusters;
    };
    // The cluster size doubles until the count fits: 100,000,000 bytes are 195,312 clusters of one
    // sector, 97,656 of two and 48,828 of four. In the last case 65,535 clusters of 32 KiB make
    // 2,147,450,880 bytes, just under 2^31.
    const Case cases[] = {
        {20'480'000, 1ull << 40, 1, 40'000, 40'000},  // free capped at the size
        {20'480'000, 1'000'000, 1, 40'000, 1'953},    // free in whole clusters
        {100'000'000, 1ull << 40, 4, 48'828, 48'828}, // 2 KiB clusters
        {1ull << 40, 0, 64, 65'535, 0},               // capped below 2^31 bytes
    };
    for (const Case& c : cases) {
        const DiskFigures got = figures_for_disk_size(c.size, c.free);
        EXPECT_EQ(got.bytes_per_sector, 512) << c.size;
        EXPECT_EQ(got.sectors_per_cluster, c.sectors_per_cluster) << c.size;
        EXPECT_EQ(got.total_clusters, c.total) << c.size;
        EXPECT_EQ(got.free_clusters, c.free_clusters) << c.size << " " << c.free;
    }
}

TEST(DiskFigures, ADisketteHasWhatItsFilesLeaveOfItsClusters) {
    EXPECT_EQ(figures_for_diskette(0, 1ull << 40).free_bytes(), 1'457'664u);
    // The first argument counts clusters in use, the second gives the free bytes of the host: 2847
    // - 100 = 2747.
    EXPECT_EQ(figures_for_diskette(100, 1ull << 40).free_clusters, 2'747);
    // More clusters in use than the diskette has gives 0 and must not wrap to a large count.
    EXPECT_EQ(figures_for_diskette(5'000, 1ull << 40).free_clusters, 0);
    EXPECT_EQ(figures_for_diskette(0, 10 * 512).free_clusters, 10); // a nearly full host
    EXPECT_EQ(figures_for_diskette(0, 0).total_clusters, diskette_clusters);
}

TEST(DiskFigures, AFigureWithALargePrimeFactorIsRoundedDownToWholeClusters) {
    const std::uint64_t prime = 1'000'003; // no split with counts of 65,535 or less
    const DiskFigures got = figures_for_free_bytes(prime);
    EXPECT_LE(got.free_bytes(), prime);
    // Less than one cluster may be lost. With clusters of 512 bytes, 1953 of them make 999,936,
    // which is 67 bytes short of the figure.
    EXPECT_GT(got.free_bytes(), prime - got.cluster_bytes());
    EXPECT_EQ(got.bytes_per_sector, 512);
}

TEST(BootImage, AFloppyLooksLikeA144MegabyteDiskette) {
    // These figures have sectors of 16 bytes, as the split test shows, yet the boot sector must
    // still describe the fixed layout of a diskette with 512.
    const BootImage image(MediaKind::floppy, figures_for_free_bytes(1'000'000), "DATA 1");
    const auto boot = image.sector(0);
    // Joins two bytes with the low one first: 00 02 reads as 0200h, which is 512.
    const auto word = [&](std::size_t at) { return boot[at] | (boot[at + 1] << 8); };
    EXPECT_EQ(boot[0], 0xEB);
    EXPECT_EQ(word(0x0B), 512);  // bytes per sector
    EXPECT_EQ(word(0x13), 2880); // sectors
    EXPECT_EQ(boot[0x15], 0xF0); // media byte
    EXPECT_EQ(word(0x18), 18);   // sectors per track
    EXPECT_EQ(word(0x1FE), 0xAA55);
    // The label field is 11 bytes, 2Bh to 35h, so the six characters of the name are filled up
    // with five blanks.
    EXPECT_EQ(std::string(boot.begin() + 0x2B, boot.begin() + 0x36), "DATA 1     ");
    EXPECT_EQ(image.total_sectors(), 2880u);
    EXPECT_EQ(image.sector(1)[0], 0xF0); // the first allocation table starts with the media byte
    EXPECT_EQ(image.sector(2)[0], 0x00);
}

TEST(BootImage, AFixedDiskHasAParameterBlockForItsSize) {
    const BootImage image(MediaKind::fixed, figures_from_host(100'000'000, 200'000'000),
                          std::nullopt);
    const auto boot = image.sector(0);
    EXPECT_EQ(boot[0x15], 0xF8);
    EXPECT_EQ(boot[0x24], 0x80);
    EXPECT_EQ(std::string(boot.begin() + 0x36, boot.begin() + 0x3B), "FAT16");
    // The suffix makes the product 64 bits wide. The margin below 200,000,000 leaves room for
    // rounding to whole clusters.
    EXPECT_GE(image.total_sectors() * 512ull, 190'000'000ull);
}

} // namespace
