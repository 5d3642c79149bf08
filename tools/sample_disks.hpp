#pragma once
// Sample suite disks for trying the installer: folders that stand for the floppy in drive A:,
// each module archive a real self-extracting archive of small stand-in files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct SampleFile {
    std::string name; // the file's DOS name on the disk, like "WENKME.EXE"
    std::vector<std::uint8_t> bytes;
};

struct SampleDisk {
    std::string folder; // "menu", "inventory", "pos", "screen", "ce", "blank" or a module's
                        // archive in lower case without ".EXE" ("wenkpe")
    std::vector<SampleFile> files;
};

// The sample module program (tools/sample_module.asm) for the module whose program file is
// `file_name` ("WENKINV.EXE"): it names the module, lists its folder, writes WENKINV.LOG and
// waits for a key.
std::string sample_module(std::string_view file_name);

// Every sample disk, with the same bytes on every run (fixed dates, fixed contents).
std::vector<SampleDisk> sample_disks();

// Writes each disk as a sub-folder of `folder` (made if need be), replacing files of the same
// names and leaving other files alone. Throws std::filesystem::filesystem_error or
// std::runtime_error when it cannot.
void write_sample_disks(const std::filesystem::path& folder);

} // namespace tools
