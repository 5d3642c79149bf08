#pragma once
// The sample suite disks as 1.44 MB diskette images, as the disks survive today: each image a
// FAT12 volume holding the same files as the disk's folder.
#include "tools/sample_disks.hpp"

#include <filesystem>

namespace tools {

// Writes `disk` as a new image file; throws std::invalid_argument or std::runtime_error when
// it cannot (an image of that name already exists, the host is full).
void write_disk_image(const std::filesystem::path& image, const SampleDisk& disk);

// Writes every sample disk as `folder`/NAME.img (made if need be), replacing older images.
void write_sample_disk_images(const std::filesystem::path& folder);

} // namespace tools
