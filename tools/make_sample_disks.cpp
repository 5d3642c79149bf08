// make-sample-disks OUTDIR: writes the sample suite disks (see tools/sample_disks.hpp) as
// folders OUTDIR/menu, OUTDIR/inventory, OUTDIR/pos, OUTDIR/screen, OUTDIR/ce, OUTDIR/blank and
// one per module program archive (OUTDIR/wenkpe, OUTDIR/wenkae, ...); with --images, also as
// 1.44 MB diskette images OUTDIR/menu.img and so on.
// make-sample-disks --blank SIZE FILE: writes an empty formatted image (a diskette size such as
// 1440K or 360K, or a hard disk size such as 20M).
// make-sample-disks --check IMAGE: prints what is wrong with an image; exit status 1 if anything.

#include "pc/drives/fat/disk_image.hpp"
#include "pc/drives/fat/fat_check.hpp"
#include "tools/sample_disk_images.hpp"
#include "tools/sample_disks.hpp"

#include <charconv>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view usage = "usage: make-sample-disks [--images] OUTDIR\n"
                                   "       make-sample-disks --blank SIZE FILE\n"
                                   "       make-sample-disks --check IMAGE\n";

// "1440K", "1.44M" is not taken: a size is whole kilobytes (K) or megabytes (M), or bytes.
std::optional<std::uint64_t> size_of(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
        unit = 1024;
    } else if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) {
        unit = 1024 * 1024;
    }
    if (unit != 1) {
        text.remove_suffix(1);
    }
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || number == 0) {
        return std::nullopt;
    }
    return number * unit;
}

int write_folders(const std::string& out, bool images) {
    tools::write_sample_disks(out);
    if (images) {
        tools::write_sample_disk_images(out);
    }
    for (const tools::SampleDisk& disk : tools::sample_disks()) {
        std::cout << out << '/' << disk.folder << (images ? " (and .img):" : ":");
        for (const tools::SampleFile& file : disk.files) {
            std::cout << ' ' << file.name;
        }
        std::cout << '\n';
    }
    return 0;
}

int check(const std::string& image) {
    const auto faults = pc::drives::fat::check_image(image);
    for (const std::string& fault : faults) {
        std::cout << image << ": " << fault << '\n';
    }
    if (faults.empty()) {
        std::cout << image << ": no faults found\n";
    }
    return faults.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    try {
        if (words.size() == 3 && words[0] == "--blank") {
            const auto bytes = size_of(words[1]);
            if (!bytes) {
                std::cerr << "make-sample-disks: " << words[1] << " is not a size\n" << usage;
                return 2;
            }
            pc::drives::fat::write_blank_image(words[2], *bytes, "");
            return 0;
        }
        if (words.size() == 2 && words[0] == "--check") {
            return check(words[1]);
        }
        if (words.size() == 2 && words[0] == "--images") {
            return write_folders(words[1], true);
        }
        if (words.size() == 1 && words[0][0] != '-') {
            return write_folders(words[0], false);
        }
    } catch (const std::exception& error) {
        std::cerr << "make-sample-disks: " << error.what() << '\n';
        return 1;
    }
    std::cerr << usage;
    return 2;
}
