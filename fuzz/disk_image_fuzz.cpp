// Disk images: the input is the start of a diskette image (padded with zeros to a 160 KB
// diskette), mounted as a drive's volume, listed folder by folder, each file read, one written
// and removed, and checked. Whatever the image holds, nothing may crash and the image file may
// not grow: a write outside the image is a fault.
#include "fuzz_support.hpp"
#include "pc/drives/fat/fat_check.hpp"
#include "pc/drives/fat/fat_volume.hpp"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using pc::drives::fat::FatVolume;

constexpr std::size_t smallest_diskette = 163'840;
// Deep enough for every folder a small diskette can hold, bounded for a folder that holds itself.
constexpr int deepest_folder = 8;

void read_whole(const FatVolume& volume, const pc::drives::VolumeEntry& entry) {
    std::uint64_t copied = 0;
    auto opened = volume.open_file(entry.place, pc::drives::Access::read, 0, copied);
    if (!opened) {
        return;
    }
    std::vector<std::uint8_t> buffer(4096);
    for (std::uint64_t at = 0; at < opened->body->size(); at += buffer.size()) {
        if (opened->body->read(at, buffer).failed) {
            return;
        }
    }
}

void walk(const FatVolume& volume, const pc::drives::VolumePath& folder, int depth) {
    if (depth > deepest_folder) {
        return;
    }
    for (const auto& entry : volume.list(folder)) {
        if (entry.kind == pc::drives::EntryKind::folder) {
            walk(volume, entry.place, depth + 1);
        } else {
            read_whole(volume, entry);
        }
    }
}

void write_and_remove(const FatVolume& volume) {
    auto created = volume.create_file({}, "FUZZ.TMP", std::nullopt);
    if (created) {
        const std::vector<std::uint8_t> bytes(3000, 0x5A);
        created->body->write(0, bytes);
        created->body->resize(100);
        volume.remove_file("FUZZ.TMP");
    }
    volume.make_folder({}, "NEWDIR", std::nullopt);
    volume.remove_folder("NEWDIR");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchFolder scratch;
    const fs::path image = scratch / "disk.img";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < smallest_diskette) {
        bytes.resize(smallest_diskette, '\0');
    }
    std::ofstream(image, std::ios::binary) << bytes;
    try {
        const FatVolume volume(image, pc::drives::fat::ImageAccess::read_write);
        walk(volume, {}, 0);
        write_and_remove(volume);
        volume.space();
        volume.own_label();
    } catch (const std::invalid_argument&) {
        // An image that holds no volume is refused: what a person is told.
    }
    pc::drives::fat::check_image(image);
    if (fs::file_size(image) != bytes.size()) {
        __builtin_trap(); // a write landed outside the image
    }
    return 0;
}
