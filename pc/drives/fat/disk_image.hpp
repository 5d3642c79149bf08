#pragma once
// An image file on the host that holds a disk sector by sector: opened once when the disk goes
// into its drive, read and written in place at byte offsets that are checked against its size,
// and locked against a second run while it is mounted for writing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace pc::drives::fat {

enum class ImageAccess { read_only, read_write };

class DiskImage {
  public:
    // Opens the image; a file whose mode has no write bit, or `wanted` read_only, is mounted
    // write-protected. Throws std::invalid_argument with a message that names the file when it
    // cannot be opened or is locked by another run.
    DiskImage(const std::filesystem::path& file, ImageAccess wanted);
    ~DiskImage();
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    std::uint64_t size() const { return size_; }
    bool writable() const { return writable_; }
    // What tells this image from every other file on the host.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    const std::filesystem::path& file() const { return file_; }

    // False where the bytes do not lie wholly within the image or the host refuses.
    bool read(std::uint64_t offset, std::span<std::uint8_t> into) const;
    bool write(std::uint64_t offset, std::span<const std::uint8_t> from);
    // Hands what was written to the host's disk.
    void flush();

  private:
    std::filesystem::path file_;
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool writable_ = false;
    bool written_ = false;
};

// Whether a host path names an image file rather than a folder.
bool is_disk_image(const std::filesystem::path& path);

// Writes a newly formatted, empty volume of `bytes` into a new file; throws
// std::invalid_argument for a size no FAT12 or FAT16 volume has or a file that exists.
void write_blank_image(const std::filesystem::path& file, std::uint64_t bytes,
                       std::string_view label);

} // namespace pc::drives::fat
