#pragma once
// What is wrong with a disk image, in words a person can act on: a parameter block that lies,
// FAT chains that loop, point past the end or at a free cluster, clusters shared by two files,
// entries whose first cluster lies past the disk, sizes their chains cannot hold, and clusters
// allocated to nothing. Reads only.
#include <filesystem>
#include <string>
#include <vector>

namespace pc::drives::fat {

// The faults found, one line each; empty for a sound image. An image that cannot be mounted at
// all gives the one line that says why.
std::vector<std::string> check_image(const std::filesystem::path& image);

} // namespace pc::drives::fat
