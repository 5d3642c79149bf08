/*
 * Opens a host file as a disk and moves bytes between it and memory with positioned reads and
 * writes, so no file offset is shared between calls. The constructor settles size and writability
 * once, and both transfers test their range against that size, so an image is not grown through
 * them. A complete write marks the image as written, and flush() uses that mark to skip needless
 * syncs. The free functions tell images from folders and lay out a new empty volume, which a later
 * DiskImage can open.
 */
#include "pc/drives/fat/disk_image.hpp"

#include "pc/drives/fat/fat_geometry.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pc::drives::fat {

namespace {

constexpr mode_t any_write_bit = S_IWUSR | S_IWGRP | S_IWOTH;

std::invalid_argument refusal(const std::filesystem::path& file, std::string_view why) {
    return std::invalid_argument("disk image " + file.string() + ": " + std::string(why));
}

// An open-file-description lock over the whole image: it belongs to this open, so another
// run (or another open in this one) that wants the image for writing is refused.
bool lock_whole_file(int descriptor) {
    // Zeroing leaves l_len at 0, which means up to the end of the file however long it is, and
    // l_pid at 0, which this kind of lock demands.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK returns at once when the lock is held elsewhere instead of waiting for it.
    return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

} // namespace

DiskImage::DiskImage(const std::filesystem::path& file, ImageAccess wanted) : file_(file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        throw refusal(file, std::strerror(errno));
    }
    // Tested before the open, because opening a pipe or a device can block or have effects of its
    // own.
    if (!S_ISREG(status.st_mode)) {
        throw refusal(file, "not a plain file");
    }
    // Root may open any file for writing: the mode bits say whether the disk is protected.
    writable_ = wanted == ImageAccess::read_write && (status.st_mode & any_write_bit) != 0;
    // The stat above follows a symbolic link but O_NOFOLLOW does not, so a path whose last part is
    // a link passes the first test and is refused here.
    descriptor_ = ::open(file.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor_ < 0) {
        throw refusal(file, std::strerror(errno));
    }
    // The destructor does not run for a constructor that throws, so the descriptor is closed by
    // hand on this path. A read-only mount takes no lock.
    if (writable_ && !lock_whole_file(descriptor_)) {
        ::close(descriptor_);
        throw refusal(file, "in use by another run (locked for writing)");
    }
    size_ = std::uint64_t(status.st_size);
    device_ = std::uint64_t(status.st_dev);
    inode_ = std::uint64_t(status.st_ino);
}

DiskImage::~DiskImage() {
    flush();
    ::close(descriptor_);
}

bool DiskImage::read(std::uint64_t offset, std::span<std::uint8_t> into) const {
    // Testing the offset first keeps size_ - offset from wrapping, where offset + length could
    // overflow. An empty transfer exactly at the end passes.
    if (offset > size_ || into.size() > size_ - offset) {
        return false;
    }
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            ::pread(descriptor_, into.data() + done, into.size() - done, off_t(offset + done));
        // Zero means the file ended early, for instance because it was cut after mounting. errno
        // is only meaningful for a negative result, so an interrupted call is retried and an early
        // end is not.
        if (got <= 0) {
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += std::size_t(got);
    }
    return true;
}

bool DiskImage::write(std::uint64_t offset, std::span<const std::uint8_t> from) {
    if (!writable_ || offset > size_ || from.size() > size_ - offset) {
        return false;
    }
    std::size_t done = 0;
    while (done < from.size()) {
        // The host may take fewer bytes than asked, so the loop goes on from where the last call
        // stopped.
        const ssize_t put =
            ::pwrite(descriptor_, from.data() + done, from.size() - done, off_t(offset + done));
        if (put <= 0) {
            if (put < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        done += std::size_t(put);
    }
    written_ = true;
    return true;
}

void DiskImage::flush() {
    if (written_) {
        ::fdatasync(descriptor_);
        written_ = false;
    }
}

// Follows symbolic links, and answers false for a path that does not exist as well as for a
// folder.
bool is_disk_image(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void write_blank_image(const std::filesystem::path& file, std::uint64_t bytes,
                       std::string_view label) {
    const auto geometry = geometry_for_new_volume(bytes);
    if (!geometry) {
        throw refusal(file, "no FAT12 or FAT16 volume has " + std::to_string(bytes) + " bytes");
    }
    // O_EXCL makes the call fail when the name is taken, so an existing image is not overwritten.
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw refusal(file, std::strerror(errno));
    }
    // Extending the file fills it with zeros, which already read as free clusters and an empty
    // root folder. Only the non-zero parts are written below.
    bool sound = ::ftruncate(descriptor, off_t(bytes)) == 0;
    const std::string boot =
        make_boot_sector(*geometry, label.empty() ? "NO NAME" : label, 0x19871987);
    sound = sound && ::pwrite(descriptor, boot.data(), boot.size(), 0) == ssize_t(boot.size());
    // Each FAT starts with the media byte and the end-of-chain mark of cluster 1.
    std::vector<std::uint8_t> start{geometry->media_byte, 0xFF, 0xFF};
    // Two FAT12 entries share three bytes, while two FAT16 entries need four.
    if (!geometry->twelve_bit()) {
        start.push_back(0xFF);
    }
    for (unsigned copy = 0; copy < geometry->fat_count; ++copy) {
        const off_t at = off_t(geometry->fat_sector(copy)) * geometry->bytes_per_sector;
        sound =
            sound && ::pwrite(descriptor, start.data(), start.size(), at) == ssize_t(start.size());
    }
    if (!label.empty()) {
        std::string entry(directory_entry_bytes, '\0');
        // A label fills the whole 11-byte name field without a dot: "WORK" becomes those four
        // letters and seven spaces, and a longer label is cut.
        std::string name(label.substr(0, 11));
        name.resize(11, ' ');
        entry.replace(0, 11, name);
        entry[11] = 0x08; // volume label
        const off_t at = off_t(geometry->root_sector()) * geometry->bytes_per_sector;
        sound =
            sound && ::pwrite(descriptor, entry.data(), entry.size(), at) == ssize_t(entry.size());
    }
    // close() stands first so that it runs even after an earlier failure; its own result counts
    // because a host may report a late write error there.
    sound = ::close(descriptor) == 0 && sound;
    if (!sound) {
        // The file was created by this call, so removing it loses nothing that was there before.
        std::filesystem::remove(file);
        throw refusal(file, "could not be written");
    }
}

} // namespace pc::drives::fat
