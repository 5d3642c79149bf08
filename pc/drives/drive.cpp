/*
 * Puts disks into a drive and answers for them, whether the disk is a host folder or a disk image.
 * insert() mounts either as a Volume, and the other methods pass requests to it, filling in what
 * it does not provide: remembered attributes, disk figures, or sectors from a made-up boot image.
 * Files held by the drive itself are mixed into the root folder. Methods that go to the volume use
 * disk_ without a check, so a disk must be in the drive when they are called. A declared amount of
 * free space is kept with the disk and changes as files grow and shrink.
 */
#include "pc/drives/drive.hpp"

#include "pc/core/control_flow.hpp"
#include "pc/drives/dos_path.hpp"
#include "pc/drives/fat/fat_volume.hpp"
#include "pc/drives/host_tree.hpp"

#include <algorithm>
#include <limits>

namespace pc::drives {

namespace {
// The attributes remembered here for volumes that cannot store them. Directory and read-only are
// left out, as entry_of takes those from the volume's own entry.
constexpr std::uint8_t kept_bits = attribute::hidden | attribute::system | attribute::archive;
constexpr std::string_view root_folder = "\\";

// A disk image that cannot be mounted (damaged, locked by another run) refuses the machine, as
// a folder that is not there does.
std::unique_ptr<fat::FatVolume> mount_image(const std::filesystem::path& image, bool read_only) {
    // Only std::invalid_argument becomes a refusal, with its message kept; other exceptions pass
    // through unchanged.
    try {
        return std::make_unique<fat::FatVolume>(image, read_only ? fat::ImageAccess::read_only
                                                                 : fat::ImageAccess::read_write);
    } catch (const std::invalid_argument& refused) {
        throw MachineRefused{refused.what()};
    }
}
} // namespace

Drive::Drive(char letter, MediaKind kind) : letter_(letter), kind_(kind), timing_(kind) {}

// The new volume is mounted and its folder checked before disk_ is replaced. If either step
// throws, the former disk stays in, although the change has already been noted.
void Drive::insert(const DriveSpec& disk) {
    timing_.disk_changed();
    changed_ = true;
    if (!disk.host_folder) {
        eject();
        return;
    }
    bool read_only = disk.read_only;
    std::unique_ptr<Volume> volume;
    if (fat::is_disk_image(*disk.host_folder)) {
        auto image = mount_image(*disk.host_folder, read_only);
        // An image that could not be opened for writing makes the disk read-only even when that
        // was not asked for.
        read_only = !image->writable();
        volume = std::move(image);
    } else {
        volume = std::make_unique<HostTree>(*disk.host_folder);
    }
    // The folder is read from the root, so a relative one works as well, and wildcards are
    // refused.
    const auto folder =
        parse_path_from(disk.current_folder, letter_, root_folder, Wildcards::refused);
    if (!folder || !volume->folder(folder->components)) {
        throw MachineRefused{std::string("drive ") + letter_ + ": has no folder " +
                             disk.current_folder};
    }
    // The path is normalised first, so different spellings of one folder get the same identity.
    const std::uint32_t identity =
        identity_of(std::filesystem::weakly_canonical(*disk.host_folder));
    // A label stored on the volume wins over the one given for the disk. This must be read before
    // the volume is moved away below.
    auto label = volume->own_label() ? volume->own_label() : disk.label;
    disk_ =
        std::make_unique<Disk>(Disk{std::move(volume), identity, disk.free_bytes, disk.size_bytes,
                                    std::move(label), read_only, disk.unformatted});
    // Identities start at 1, so 0 stands for no ready disk, the same value eject() leaves.
    ready_disk_identity_ = disk.unformatted ? 0 : identity;
    current_folder_ = folder_text(folder->components);
    // The boot image was made from the former disk's figures and label; it is built again when
    // next needed.
    boot_image_.reset();
}

// Remembered attributes and identities are not cleared, so a disk that is put back gets its old
// number.
void Drive::eject() {
    changed_ = true;
    disk_.reset();
    ready_disk_identity_ = 0;
    current_folder_ = std::string(root_folder);
    boot_image_.reset();
}

std::uint32_t Drive::identity_of(const std::filesystem::path& folder) {
    // The number is used only if the folder is new: the first gets 1, the second 2, and a known
    // folder keeps its own.
    const auto [place, added] =
        identities_.try_emplace(folder.string(), std::uint32_t(identities_.size() + 1));
    return place->second;
}

const std::optional<std::string>& Drive::label() const {
    // The method returns a reference, so an empty drive needs a label object that outlives the
    // call.
    static const std::optional<std::string> no_label;
    return disk_ ? disk_->label : no_label;
}

std::optional<VolumePath> Drive::folder_place(std::span<const std::string> folders) const {
    return disk_->volume->folder(folders);
}

// Attributes the volume stores are final. Otherwise they start from the entry's kind, then the
// remembered bits are laid over them, then the host's read-only state.
DirectoryEntry Drive::entry_of(const VolumeEntry& found) const {
    DirectoryEntry entry;
    entry.name = found.dos_name;
    entry.kind = found.kind;
    // DOS sizes have 32 bits. A file of 5,000,000,000 bytes shows as 4,294,967,295 instead of
    // wrapping to a small number.
    entry.size = std::uint32_t(
        std::min<std::uint64_t>(found.size, std::numeric_limits<std::uint32_t>::max()));
    entry.stamp = stamp_of(found.modified);
    entry.place = found.place;
    entry.name_place = found.name_place;
    if (found.attributes) {
        entry.attributes = *found.attributes;
        return entry;
    }
    if (found.kind == EntryKind::folder) {
        entry.attributes = attribute::directory;
    } else {
        entry.attributes = attribute::archive;
    }
    if (const auto kept = kept_attributes_.find(found.place.string());
        kept != kept_attributes_.end()) {
        // Remembered bits replace the defaults instead of adding to them, so a file kept as hidden
        // alone loses the archive bit it would start with.
        entry.attributes = std::uint8_t((entry.attributes & ~kept_bits) | kept->second);
    }
    if (found.read_only && found.kind == EntryKind::file) {
        entry.attributes |= attribute::read_only;
    }
    return entry;
}

namespace {
// The entry points at the file in the drive's own list, so it must not be used after that list
// changes.
DirectoryEntry entry_of_virtual(const VirtualFile& file) {
    DirectoryEntry entry;
    entry.name = file.name;
    entry.size = std::uint32_t(file.bytes.size());
    entry.stamp = file.stamp;
    entry.attributes = file.attributes;
    entry.virtual_file = &file;
    return entry;
}
} // namespace

std::vector<DirectoryEntry> Drive::entries(const VolumePath& folder) const {
    std::vector<DirectoryEntry> result;
    for (const auto& found : disk_->volume->list(folder)) {
        result.push_back(entry_of(found));
    }
    if (folder.empty()) {
        for (const auto& file : root_files_) {
            // A file on the volume hides a built-in one of the same name, so a name never comes
            // from both.
            const bool shadowed = std::any_of(result.begin(), result.end(),
                                              [&](const auto& e) { return e.name == file.name; });
            if (!shadowed) {
                result.push_back(entry_of_virtual(file));
            }
        }
        // Built-in files were added at the end, so the root is sorted again; other folders keep
        // the volume's order.
        std::sort(result.begin(), result.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
    }
    return result;
}

// Asks the volume first, the same precedence as in entries(), so a listing and a lookup agree on
// which file a name means.
std::optional<DirectoryEntry> Drive::entry(const VolumePath& folder, std::string_view name) const {
    if (auto found = disk_->volume->find(folder, name)) {
        return entry_of(*found);
    }
    if (folder.empty()) {
        for (const auto& file : root_files_) {
            if (file.name == name) {
                return entry_of_virtual(file);
            }
        }
    }
    return std::nullopt;
}

Expected<OpenedFile> Drive::open_file(const VolumePath& place, Access access) {
    std::uint64_t copied = 0;
    // Asking room_for with the largest number yields all the declared free space, or no limit if
    // none was declared. Bytes the volume reports as copied are charged even if opening fails.
    auto opened = disk_->volume->open_file(place, access, room_for(UINT64_MAX), copied);
    grew(copied);
    return opened;
}

void Drive::set_attributes(const VolumePath& place, std::uint8_t attributes) {
    if (disk_->volume->set_attributes(place, attributes)) {
        return;
    }
    // The volume did not take the attributes, so they are remembered by place; bits outside
    // kept_bits, such as read-only, are dropped.
    kept_attributes_[place.string()] = std::uint8_t(attributes & kept_bits);
}

void Drive::forget_attributes(const VolumePath& place) {
    kept_attributes_.erase(place.string());
}

void Drive::move_attributes(const VolumePath& from, const VolumePath& to) {
    const auto kept = kept_attributes_.find(from.string());
    if (kept != kept_attributes_.end()) {
        // Copied out first, because erasing the entry makes the iterator invalid.
        const std::uint8_t bits = kept->second;
        kept_attributes_.erase(kept);
        kept_attributes_[to.string()] = bits;
    }
}

// The first source that applies decides: the volume's own figures, a declared size, a declared
// free space, then the host's space.
DiskFigures Drive::figures() const {
    const Volume& volume = *disk_->volume;
    if (auto own = volume.own_figures()) {
        return *own;
    }
    if (disk_->size_bytes) {
        // A declared free space is used if there is one, else the host's; the called function
        // limits either to the disk's size.
        return figures_for_disk_size(*disk_->size_bytes,
                                     disk_->free_bytes.value_or(volume.space().free_bytes));
    }
    if (disk_->free_bytes) {
        return figures_for_free_bytes(*disk_->free_bytes);
    }
    const VolumeSpace space = volume.space();
    if (kind_ == MediaKind::floppy) {
        return figures_for_diskette(volume.clusters_in_use(sector_bytes, diskette_clusters),
                                    space.free_bytes);
    }
    return figures_from_host(space.free_bytes, space.total_bytes);
}

// Built at the first request and kept until the disk changes, so its contents stay the same while
// free space varies. The reference ends with the next insert() or eject().
const BootImage& Drive::boot_image() const {
    if (!boot_image_) {
        boot_image_ = std::make_unique<BootImage>(kind_, figures(), label());
    }
    return *boot_image_;
}

std::uint32_t Drive::sector_count() const {
    // Zero means that the volume has no sectors of its own, and the made-up boot image stands in.
    const std::uint32_t own = disk_->volume->sector_count();
    return own != 0 ? own : boot_image().total_sectors();
}

DosError Drive::read_sectors(std::uint32_t first, std::span<std::uint8_t> into) const {
    if (disk_->volume->sector_count() != 0) {
        return disk_->volume->read_sectors(first, into);
    }
    // Fills whole sectors only: any bytes past the last multiple of 512 are left as they were. The
    // range is not checked, so the caller keeps it below sector_count().
    for (std::size_t at = 0; at + sector_bytes <= into.size(); at += sector_bytes) {
        const auto sector = boot_image().sector(first + std::uint32_t(at / sector_bytes));
        std::copy(sector.begin(), sector.end(), into.begin() + std::ptrdiff_t(at));
    }
    return DosError::none;
}

DosError Drive::write_sectors(std::uint32_t first, std::span<const std::uint8_t> from) {
    if (write_protected()) {
        return DosError::write_protected;
    }
    return disk_->volume->write_sectors(first, from);
}

// Without a shape from the volume, the track and head numbers must agree with those BootImage
// writes: 18 and 2, or 63 and 16.
DiskShape Drive::disk_shape() const {
    if (const auto own = disk_->volume->disk_shape()) {
        return *own;
    }
    // A 1.44 MB diskette, or a fixed disk of the usual translated geometry.
    return kind_ == MediaKind::floppy ? DiskShape{sector_count(), 18, 2}
                                      : DiskShape{sector_count(), 63, 16};
}

// For a volume without a shape of its own, disk sector numbers and logical sector numbers are the
// same.
DosError Drive::read_disk(std::uint32_t first, std::span<std::uint8_t> into) const {
    if (disk_->volume->disk_shape()) {
        return disk_->volume->read_disk(first, into);
    }
    return read_sectors(first, into);
}

DosError Drive::write_disk(std::uint32_t first, std::span<const std::uint8_t> from) {
    // A disk whose shape is made up has no sectors behind it to change, so it refuses writes as a
    // protected one does.
    if (write_protected() || !disk_->volume->disk_shape()) {
        return DosError::write_protected;
    }
    return disk_->volume->write_disk(first, from);
}

// Cuts a wished-for growth to the declared free space: with 1,000 bytes left, a wish for 5,000
// gets 1,000. Without a declared figure nothing is cut.
std::uint64_t Drive::room_for(std::uint64_t growth) const {
    return disk_->free_bytes ? std::min(growth, *disk_->free_bytes) : growth;
}

void Drive::grew(std::uint64_t bytes) {
    // Takes off no more than is left, since the unsigned count would otherwise wrap to a huge one.
    if (disk_->free_bytes) {
        *disk_->free_bytes -= std::min(bytes, *disk_->free_bytes);
    }
}

// The counterpart of grew(): freed bytes return to the declared space, and without one there is
// nothing to keep count of.
void Drive::shrank(std::uint64_t bytes) {
    if (disk_->free_bytes) {
        *disk_->free_bytes += bytes;
    }
}

} // namespace pc::drives
