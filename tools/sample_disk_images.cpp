/*
 * Turns each sample disk into a diskette image: a blank formatted image is written, opened as a
 * FAT volume and filled file by file. A failure throws and leaves the partly filled image behind.
 */
#include "tools/sample_disk_images.hpp"

#include "pc/drives/fat/disk_image.hpp"
#include "pc/drives/fat/fat_volume.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tools {

namespace {

constexpr std::uint64_t diskette_bytes = 1'474'560;

// A FAT volume label has 11 characters, so "inventory" gives "WENK INVENT".
std::string label_of(const SampleDisk& disk) {
    std::string label = "WENK " + disk.folder;
    std::transform(label.begin(), label.end(), label.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return label.substr(0, 11);
}

} // namespace

void write_disk_image(const std::filesystem::path& image, const SampleDisk& disk) {
    pc::drives::fat::write_blank_image(image, diskette_bytes, label_of(disk));
    const pc::drives::fat::FatVolume volume(image, pc::drives::fat::ImageAccess::read_write);
    for (const SampleFile& file : disk.files) {
        auto created = volume.create_file({}, file.name, std::nullopt);
        if (!created) {
            throw std::runtime_error("cannot make " + file.name + " on " + image.string());
        }
        const auto written = created->body->write(0, file.bytes);
        // A short count is a failure too: it means that the file did not fit.
        if (written.failed || written.count != file.bytes.size()) {
            throw std::runtime_error(image.string() + " has no room for " + file.name);
        }
    }
}

void write_sample_disk_images(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (const SampleDisk& disk : sample_disks()) {
        const std::filesystem::path image = folder / (disk.folder + ".img");
        // write_disk_image() refuses an existing file, so the older image goes first; a missing
        // one is no error.
        std::filesystem::remove(image);
        write_disk_image(image, disk);
    }
}

} // namespace tools
