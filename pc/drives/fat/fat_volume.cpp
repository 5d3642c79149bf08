/*
 * Answers a drive's file, folder and sector calls from a FAT disk image. The constructor mounts
 * the image once; each call that names a place then walks the folder entries from the root again,
 * so no entry is remembered between calls. An opened file is different: it keeps its own copy of
 * its entry and cluster chain and must write the entry back whenever size, stamp or first cluster
 * changes. Volume and open files share one FatFileSystem, which stays alive until the last of them
 * lets go.
 */
#include "pc/drives/fat/fat_volume.hpp"

#include "pc/drives/dos_time.hpp"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace pc::drives::fat {

namespace {

// The size field of a folder entry has 32 bits, so 4 GiB less one byte is the longest file it can
// record; write and resize keep to this limit before they narrow a length to that field.
constexpr std::uint64_t largest_file_bytes = 0xFFFFFFFF;
constexpr std::size_t boot_sector_bytes = 512;
// Marks the identities of files on images apart from host files' device numbers.
constexpr std::uint64_t image_identity_bit = std::uint64_t(1) << 63;

DosStamp now_stamp() {
    return stamp_of(std::time(nullptr));
}

// A file's bytes in the clusters of its chain; its folder entry follows every change of size
// or first cluster at once, so that a listing or another open sees what was written.
class FatFile final : public FileBody {
  public:
    // The chain is read once, here, and not looked up again on reads or writes. The entry is this
    // object's own copy too, so grow_to and shrink_to have to change both together.
    FatFile(std::shared_ptr<FatFileSystem> fs, const FolderEntry& entry)
        : fs_(std::move(fs)), entry_(entry), chain_(fs_->chain(entry.first_cluster)) {}

    std::uint64_t size() const override { return entry_.size; }
    bool writable() const override {
        return fs_->writable() && (entry_.attributes & entry_attribute::read_only) == 0;
    }
    std::optional<std::time_t> modified() const override {
        return time_of(DosStamp{entry_.date, entry_.time});
    }

    // Reads stop at the entry's size, not at the end of the last cluster: with 1000 bytes in the
    // file, 512 asked for at 900 give a count of 100. At or past the end the transfer is empty and
    // no failure. If the chain ends early or a cluster cannot be read, the count is still the one
    // aimed at, with the failure flag set.
    Transfer read(std::uint64_t position, std::span<std::uint8_t> into) override {
        if (position >= entry_.size) {
            return {};
        }
        const std::size_t count =
            std::size_t(std::min<std::uint64_t>(into.size(), entry_.size - position));
        const bool sound =
            each_piece(position, into.first(count), [this](auto cluster, auto offset, auto piece) {
                return fs_->read_in_cluster(cluster, offset, piece);
            });
        return {count, !sound};
    }

    Transfer write(std::uint64_t position, std::span<const std::uint8_t> from) override {
        if (!writable() || position > largest_file_bytes) {
            return {0, true};
        }
        // Both operands are 64 bits wide and position has been checked above, so the sum cannot
        // wrap before it is capped.
        const std::uint64_t wanted_end =
            std::min<std::uint64_t>(position + from.size(), largest_file_bytes);
        // A disk that fills up shortens the write instead of failing it. With 2048-byte clusters,
        // one cluster held and one free, 5000 bytes at 1000 want to end at 6000, which takes three
        // clusters; grow_to reaches two, so the end is 4096 and 3096 bytes are written.
        const std::uint64_t end =
            std::min(wanted_end, std::uint64_t(grow_to(wanted_end)) * cluster_bytes());
        // Nothing fits, or nothing was asked for. This counts as a failure only when the chain is
        // broken, in which case grow_to has returned 0; a full disk gives a plain count of 0.
        if (end <= position) {
            return {0, chain_.broken};
        }
        const std::size_t count = std::size_t(end - position);
        const bool sound =
            each_piece(position, from.first(count), [this](auto cluster, auto offset, auto piece) {
                return fs_->write_in_cluster(cluster, offset, piece);
            });
        if (!sound) {
            return {0, true};
        }
        // The larger of the two, because a write inside the file must not shorten it.
        entry_.size = std::uint32_t(std::max<std::uint64_t>(entry_.size, end));
        mark_changed();
        return {count, !fs_->write_entry(entry_)};
    }

    // Changes the chain first and the entry last, so the new size is recorded only once the
    // clusters for it are there. Unlike write, it does not settle for less: too little room makes
    // it return false with the size as it was.
    bool resize(std::uint64_t length) override {
        if (!writable() || length > largest_file_bytes || chain_.broken) {
            return false;
        }
        // Rounds up to whole clusters: with 2048-byte clusters, length 2048 keeps one, 2049 keeps
        // two and 0 keeps none. If the count stays the same, grow_to adds nothing and only the
        // entry changes.
        const std::size_t keep = std::size_t((length + cluster_bytes() - 1) / cluster_bytes());
        if (keep < chain_.clusters.size()) {
            shrink_to(keep);
        } else if (grow_to(length) < keep) {
            return false;
        }
        entry_.size = std::uint32_t(length);
        mark_changed();
        return fs_->write_entry(entry_);
    }

    void set_modified(std::time_t when) override {
        const DosStamp stamp = stamp_of(when);
        entry_.date = stamp.date;
        entry_.time = stamp.time;
        fs_->write_entry(entry_);
    }

  private:
    std::uint32_t cluster_bytes() const { return fs_->geometry().cluster_bytes(); }

    // Hands each piece of `bytes` to `move` with the cluster and offset where it lies in the
    // file from `position` on; false where the chain ends first or a move fails.
    template <typename Byte, typename Move>
    bool each_piece(std::uint64_t position, std::span<Byte> bytes, Move move) const {
        // A transfer is split at cluster borders, since neighbouring clusters of a file may lie
        // far apart on the disk. With 2048-byte clusters, 4000 bytes from 3000 become 1096 bytes
        // at offset 952 of the second cluster, 2048 bytes of the third and 856 of the fourth.
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::uint64_t at = position + done;
            const auto index = std::size_t(at / cluster_bytes());
            if (index >= chain_.clusters.size()) {
                return false;
            }
            const auto offset = std::uint32_t(at % cluster_bytes());
            const std::size_t piece =
                std::min<std::size_t>(bytes.size() - done, cluster_bytes() - offset);
            if (!move(chain_.clusters[index], offset, bytes.subspan(done, piece))) {
                return false;
            }
            done += piece;
        }
        return true;
    }

    // Grows the chain to hold `length` bytes as far as the disk has room; the clusters it has.
    std::size_t grow_to(std::uint64_t length) {
        const std::size_t wanted = std::size_t((length + cluster_bytes() - 1) / cluster_bytes());
        while (!chain_.broken && chain_.clusters.size() < wanted) {
            // A last cluster of 0 asks allocate for the start of a new chain; any other value has
            // the new cluster linked behind it.
            const std::uint32_t last = chain_.clusters.empty() ? 0 : chain_.clusters.back();
            const auto added = fs_->allocate(last);
            if (!added) {
                break;
            }
            // The first cluster of an empty file is set only in the copy held here; the caller has
            // to write the entry, or the image would not know where the file begins.
            if (chain_.clusters.empty()) {
                entry_.first_cluster = *added;
            }
            chain_.clusters.push_back(*added);
        }
        // A broken chain counts as no clusters at all, so that write finds no room and does not
        // build on it.
        return chain_.broken ? 0 : chain_.clusters.size();
    }

    // Expects keep to be below the number of clusters held, as resize makes sure; this also makes
    // keep - 1 a valid index. With keep at 0 the whole chain goes and the first cluster becomes 0,
    // the mark of a file without clusters.
    void shrink_to(std::size_t keep) {
        if (keep == 0) {
            fs_->free_chain(entry_.first_cluster);
            entry_.first_cluster = 0;
        } else {
            fs_->cut_chain_after(chain_.clusters[keep - 1]);
        }
        chain_.clusters.resize(keep);
    }

    // Alters only the copy in memory, so a write_entry must follow. The archive bit tells DOS
    // backup programs that the file has changed since it was last saved.
    void mark_changed() {
        const DosStamp stamp = now_stamp();
        entry_.date = stamp.date;
        entry_.time = stamp.time;
        entry_.attributes |= entry_attribute::archive;
    }

    // Must stay declared before chain_, whose initializer already calls through it.
    std::shared_ptr<FatFileSystem> fs_;
    FolderEntry entry_;
    Chain chain_;
};

// Tries the image as a bare volume first, with its boot sector at the very start, and looks for a
// partition only when that gives no geometry. Throws std::invalid_argument if neither works.
std::shared_ptr<FatFileSystem> mount(const std::filesystem::path& file, ImageAccess access,
                                     std::string& notice) {
    auto image = std::make_shared<DiskImage>(file, access);
    std::vector<std::uint8_t> first(boot_sector_bytes);
    if (!image->read(0, first)) {
        throw std::invalid_argument("disk image " + file.string() + ": too small for a disk");
    }
    std::uint64_t base = 0;
    std::string why;
    // The byte right after the boot sector is where a diskette's first FAT usually begins, and a
    // FAT opens with the media byte. It goes to read_geometry as a further hint; for a partition 0
    // is passed instead.
    std::uint8_t media = 0;
    image->read(boot_sector_bytes, std::span(&media, 1));
    auto geometry = read_geometry(first, media, image->size(), why);
    if (!geometry) {
        // From here on base is the byte offset of the partition, and the volume's room is what the
        // image holds beyond it rather than its full size.
        if (const auto partition = fat_partition_offset(first, image->size())) {
            base = *partition;
            std::vector<std::uint8_t> boot(boot_sector_bytes);
            if (image->read(base, boot)) {
                geometry = read_geometry(boot, 0, image->size() - base, why);
            }
        }
    }
    if (!geometry) {
        throw std::invalid_argument("disk image " + file.string() + ": " + why);
    }
    // The same text serves two ends: as the reason in the exception above when there is no
    // geometry, and as the notice for an image that mounts all the same.
    notice = why;
    return std::make_shared<FatFileSystem>(std::move(image), base, *geometry);
}

} // namespace

// mount fills notice_ while fs_ is being initialized, so notice_ has to be declared before fs_ in
// the class; the other way round, its own construction would come after the text was written.
FatVolume::FatVolume(const std::filesystem::path& image_file, ImageAccess access)
    : fs_(mount(image_file, access, notice_)) {}

// Compares names exactly, without folding case, and takes the first match. The entries "." and
// ".." are passed over, so a place can never lead through them.
std::optional<FolderEntry> FatVolume::find_entry(std::uint32_t folder,
                                                 std::string_view dos_name) const {
    const auto entries = fs_->entries(folder);
    if (!entries) {
        return std::nullopt;
    }
    for (const FolderEntry& entry : *entries) {
        if (!entry.is_dot() && dos_name_of(entry.name) == dos_name) {
            return entry;
        }
    }
    return std::nullopt;
}

// Follows a place one name at a time: for A/B/F.TXT it finds A in the root, B in the folder at A's
// first cluster, and F.TXT in B's. A file in the middle of the path ends the walk with nothing.
std::optional<FolderEntry> FatVolume::entry_at(const VolumePath& place) const {
    std::uint32_t folder = root_folder;
    std::optional<FolderEntry> found;
    for (const auto& part : place) {
        if (found && !found->is_folder()) {
            return std::nullopt;
        }
        if (found) {
            folder = found->first_cluster;
        }
        found = find_entry(folder, part.string());
        if (!found) {
            return std::nullopt;
        }
    }
    return found;
}

std::optional<std::uint32_t> FatVolume::folder_cluster(const VolumePath& folder) const {
    if (folder.empty()) {
        return root_folder;
    }
    // The first cluster is checked before use because 0 stands for the root: a damaged folder
    // entry holding 0 would otherwise show the root's contents as its own.
    const auto entry = entry_at(folder);
    if (!entry || !entry->is_folder() || !fs_->is_data_cluster(entry->first_cluster)) {
        return std::nullopt;
    }
    return entry->first_cluster;
}

// An entry on an image has one name only, so place and name_place are the same. Folders are
// reported with size 0 whatever their entry says.
VolumeEntry FatVolume::volume_entry(const VolumePath& folder, const FolderEntry& entry) const {
    VolumeEntry result;
    result.dos_name = dos_name_of(entry.name);
    result.place = folder / result.dos_name;
    result.name_place = result.place;
    result.kind = entry.is_folder() ? EntryKind::folder : EntryKind::file;
    result.size = entry.is_folder() ? 0 : entry.size;
    result.modified = time_of(DosStamp{entry.date, entry.time});
    result.read_only = (entry.attributes & entry_attribute::read_only) != 0;
    result.attributes = entry.attributes;
    return result;
}

std::vector<VolumeEntry> FatVolume::list(const VolumePath& folder) const {
    std::vector<VolumeEntry> result;
    const auto cluster = folder_cluster(folder);
    const auto entries = cluster ? fs_->entries(*cluster) : std::nullopt;
    if (!entries) {
        return result;
    }
    for (const FolderEntry& entry : *entries) {
        if (!entry.is_dot()) {
            result.push_back(volume_entry(folder, entry));
        }
    }
    // The order is by DOS name, not the order of the slots on the disk, so a listing does not
    // shift when a freed slot is used again.
    std::sort(result.begin(), result.end(),
              [](const VolumeEntry& a, const VolumeEntry& b) { return a.dos_name < b.dos_name; });
    return result;
}

std::optional<VolumeEntry> FatVolume::find(const VolumePath& folder,
                                           std::string_view dos_name) const {
    const auto cluster = folder_cluster(folder);
    const auto entry = cluster ? find_entry(*cluster, dos_name) : std::nullopt;
    if (!entry) {
        return std::nullopt;
    }
    return volume_entry(folder, *entry);
}

// Joins the names and accepts the result only if it leads to a folder; no names at all give the
// root.
std::optional<VolumePath> FatVolume::folder(std::span<const std::string> names) const {
    VolumePath place;
    for (const std::string& name : names) {
        place /= name;
    }
    if (!folder_cluster(place)) {
        return std::nullopt;
    }
    return place;
}

// A folder that is missing or cannot be read counts as holding something, so that remove_folder
// refuses it instead of freeing clusters whose contents are unknown.
bool FatVolume::holds_anything(const VolumePath& folder) const {
    const auto cluster = folder_cluster(folder);
    const auto entries = cluster ? fs_->entries(*cluster) : std::nullopt;
    return !entries || std::any_of(entries->begin(), entries->end(),
                                   [](const FolderEntry& entry) { return !entry.is_dot(); });
}

// The folder asked about plays no part: the stamp carries the generation of the whole file system
// in its size field, so at a given moment all folders of an image have the same stamp.
std::optional<FolderStamp> FatVolume::checked_stamp(const VolumePath&) const {
    FolderStamp stamp;
    stamp.size = fs_->generation();
    stamp.inode = fs_->image().inode();
    stamp.device = fs_->image().device() | image_identity_bit;
    return stamp;
}

std::optional<std::time_t> FatVolume::modified_time(const VolumePath& place) const {
    const auto entry = entry_at(place);
    if (!entry) {
        return std::nullopt;
    }
    return time_of(DosStamp{entry->date, entry->time});
}

// A file is known by the slot of its entry on the image. Two opens of one file therefore compare
// equal, and the identity outlasts a rename within the folder but not a move to another, which
// takes a new slot. open_entry must build it the same way.
std::optional<FileIdentity> FatVolume::identity(const VolumePath& place) const {
    const auto entry = entry_at(place);
    if (!entry) {
        return std::nullopt;
    }
    return FileIdentity{fs_->image().inode() | image_identity_bit, entry->slot};
}

OpenedFile FatVolume::open_entry(const FolderEntry& entry) const {
    return OpenedFile{std::make_shared<FatFile>(fs_, entry),
                      FileIdentity{fs_->image().inode() | image_identity_bit, entry.slot}};
}

// Does not check whether the name is taken; create_file and make_folder do that first. The entry
// returned carries its slot, which later write_entry calls need in order to reach the same place.
Expected<FolderEntry> FatVolume::new_entry(const VolumePath& folder, std::string_view dos_name,
                                           std::uint8_t attributes) const {
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    const auto cluster = folder_cluster(folder);
    if (!cluster) {
        return DosError::path_not_found;
    }
    const auto slot = fs_->free_slot(*cluster);
    if (!slot) {
        return DosError::access_denied;
    }
    FolderEntry entry;
    entry.name = field_of(dos_name);
    entry.attributes = attributes;
    const DosStamp stamp = now_stamp();
    entry.date = stamp.date;
    entry.time = stamp.time;
    entry.slot = *slot;
    if (!fs_->write_entry(entry)) {
        return DosError::write_fault;
    }
    return entry;
}

Expected<OpenedFile> FatVolume::create_file(const VolumePath& folder, std::string_view dos_name,
                                            std::optional<FolderStamp>) const {
    const auto cluster = folder_cluster(folder);
    if (!cluster) {
        return DosError::path_not_found;
    }
    // Creating over an existing file empties it in place. It keeps its slot, and with it its
    // identity, while a folder or a read-only file is refused.
    if (auto existing = find_entry(*cluster, dos_name)) {
        if (existing->is_folder() || (existing->attributes & entry_attribute::read_only) != 0) {
            return DosError::access_denied;
        }
        if (!fs_->writable()) {
            return DosError::write_protected;
        }
        fs_->free_chain(existing->first_cluster);
        // The entry must not go on naming clusters that have just been freed, since another file
        // may be given them next.
        existing->first_cluster = 0;
        existing->size = 0;
        fs_->write_entry(*existing);
        return open_entry(*existing);
    }
    auto created = new_entry(folder, dos_name, entry_attribute::archive);
    if (!created) {
        return created.error();
    }
    return open_entry(*created);
}

// Works on the image directly, so nothing is copied and the room offered is not used. Opening for
// writing on a write-protected image succeeds here; the refusal comes from the write or resize of
// the opened file.
Expected<OpenedFile> FatVolume::open_file(const VolumePath& place, Access access, std::uint64_t,
                                          std::uint64_t& copied) const {
    copied = 0;
    const auto entry = entry_at(place);
    if (!entry || entry->is_folder()) {
        return DosError::file_not_found;
    }
    if (access == Access::read_write && (entry->attributes & entry_attribute::read_only) != 0) {
        return DosError::access_denied;
    }
    return open_entry(*entry);
}

// Gives "" for a missing file, a folder or a failed read as well as for an empty file, so callers
// cannot tell these apart.
std::string FatVolume::read_start(const VolumePath& place, std::size_t longest) const {
    const auto entry = entry_at(place);
    if (!entry || entry->is_folder()) {
        return "";
    }
    FatFile file(fs_, *entry);
    std::string bytes(std::min<std::size_t>(longest, entry->size), '\0');
    const Transfer got =
        file.read(0, std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return got.failed ? "" : bytes.substr(0, got.count);
}

DosError FatVolume::make_folder(const VolumePath& folder, std::string_view dos_name,
                                std::optional<FolderStamp>) const {
    const auto parent = folder_cluster(folder);
    if (!parent) {
        return DosError::path_not_found;
    }
    if (find_entry(*parent, dos_name)) {
        return DosError::access_denied;
    }
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    // The cluster is taken before the entry is made, so a full disk leaves no entry behind. If the
    // entry then cannot be made, the cluster is given back.
    const auto cluster = fs_->allocate(0);
    if (!cluster) {
        return DosError::access_denied;
    }
    auto entry = new_entry(folder, dos_name, entry_attribute::directory);
    if (!entry) {
        fs_->free_chain(*cluster);
        return entry.error();
    }
    entry->first_cluster = *cluster;
    // A new folder's first two entries are itself and its parent (0 for the root).
    FolderEntry dot = *entry;
    dot.name = field_of(".");
    // Slots are byte offsets on the image: "." takes the start of the new cluster and ".." the
    // entry right after it, 32 bytes on.
    dot.slot = fs_->cluster_offset(*cluster);
    FolderEntry dot_dot = dot;
    dot_dot.name = field_of("..");
    dot_dot.first_cluster = *parent;
    dot_dot.slot = dot.slot + directory_entry_bytes;
    // The order matters: the entry in the parent receives its first cluster last, after both dot
    // entries are in place, and the first failure stops the rest.
    const bool sound =
        fs_->write_entry(dot) && fs_->write_entry(dot_dot) && fs_->write_entry(*entry);
    return sound ? DosError::none : DosError::write_fault;
}

// The root has no entry, so asking to remove it ends in path_not_found.
DosError FatVolume::remove_folder(const VolumePath& name_place) const {
    const auto entry = entry_at(name_place);
    if (!entry || !entry->is_folder()) {
        return DosError::path_not_found;
    }
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    if (holds_anything(name_place)) {
        return DosError::access_denied;
    }
    fs_->free_chain(entry->first_cluster);
    return fs_->erase_entry(*entry) ? DosError::none : DosError::write_fault;
}

DosError FatVolume::remove_file(const VolumePath& name_place) const {
    const auto entry = entry_at(name_place);
    if (!entry || entry->is_folder()) {
        return DosError::file_not_found;
    }
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    fs_->free_chain(entry->first_cluster);
    return fs_->erase_entry(*entry) ? DosError::none : DosError::write_fault;
}

// Within one folder the entry is rewritten in its own slot; a move to another folder takes a slot
// there and erases the old one. The file's clusters stay where they are in both cases. A name
// already present in the target is refused, even if it is the entry's own.
DosError FatVolume::rename(const VolumePath& name_place, const VolumePath& to_folder,
                           std::string_view dos_name) const {
    auto entry = entry_at(name_place);
    const auto target = folder_cluster(to_folder);
    if (!entry) {
        return DosError::file_not_found;
    }
    if (!target) {
        return DosError::path_not_found;
    }
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    if (find_entry(*target, dos_name)) {
        return DosError::access_denied;
    }
    FolderEntry moved = *entry;
    moved.name = field_of(dos_name);
    if (name_place.parent_path() != to_folder) {
        // The new slot is secured before the old entry is erased, so a target folder without room
        // leaves the file where it was.
        const auto slot = fs_->free_slot(*target);
        if (!slot) {
            return DosError::access_denied;
        }
        moved.slot = *slot;
        if (!fs_->erase_entry(*entry)) {
            return DosError::write_fault;
        }
    }
    if (moved.is_folder() && name_place.parent_path() != to_folder) {
        // The moved folder's ".." names its new parent.
        if (const auto entries = fs_->entries(moved.first_cluster)) {
            // Each entry carries the slot it was read from, so the altered copy goes back to its
            // own place. A target of 0 stands for the root, as in make_folder.
            for (FolderEntry dot_dot : *entries) {
                if (dos_name_of(dot_dot.name) == "..") {
                    dot_dot.first_cluster = *target;
                    fs_->write_entry(dot_dot);
                }
            }
        }
    }
    return fs_->write_entry(moved) ? DosError::none : DosError::write_fault;
}

DosError FatVolume::set_read_only(const VolumePath& place, bool read_only) const {
    const auto entry = entry_at(place);
    if (!entry) {
        return DosError::file_not_found;
    }
    const auto attributes =
        std::uint8_t(read_only ? entry->attributes | entry_attribute::read_only
                               : entry->attributes & ~entry_attribute::read_only);
    // The entry is known to exist at this point, so a false from set_attributes is reported as
    // write protection.
    return set_attributes(place, attributes) ? DosError::none : DosError::write_protected;
}

bool FatVolume::set_attributes(const VolumePath& place, std::uint8_t attributes) const {
    auto entry = entry_at(place);
    if (!entry || !fs_->writable()) {
        return false;
    }
    // Whether an entry is a folder or a label cannot be changed by a caller. A folder (0x10) asked
    // to become 0x21 ends up as 0x31, and a file asked to take 0x10 stays a file.
    constexpr std::uint8_t kept = entry_attribute::directory | entry_attribute::volume_label;
    entry->attributes = std::uint8_t((entry->attributes & kept) | (attributes & ~kept));
    return fs_->write_entry(*entry);
}

void FatVolume::set_modified(const VolumePath& place, std::time_t when) const {
    auto entry = entry_at(place);
    if (entry && fs_->writable()) {
        const DosStamp stamp = stamp_of(when);
        entry->date = stamp.date;
        entry->time = stamp.time;
        fs_->write_entry(*entry);
    }
}

VolumeSpace FatVolume::space() const {
    const FatGeometry& geometry = fs_->geometry();
    return {std::uint64_t(fs_->free_clusters()) * geometry.cluster_bytes(),
            std::uint64_t(geometry.cluster_count()) * geometry.cluster_bytes()};
}

// The cluster size passed in is ignored: the count is in the image's own clusters, capped at the
// caller's limit.
std::uint64_t FatVolume::clusters_in_use(std::uint64_t, std::uint64_t most) const {
    return std::min<std::uint64_t>(fs_->geometry().cluster_count() - fs_->free_clusters(), most);
}

std::optional<DiskFigures> FatVolume::own_figures() const {
    const FatGeometry& geometry = fs_->geometry();
    DiskFigures figures;
    figures.sectors_per_cluster = geometry.sectors_per_cluster;
    figures.bytes_per_sector = geometry.bytes_per_sector;
    // FAT12 and FAT16 volumes have fewer than 65536 clusters, so both counts fit into 16 bits.
    figures.total_clusters = std::uint16_t(geometry.cluster_count());
    figures.free_clusters = std::uint16_t(fs_->free_clusters());
    return figures;
}

std::optional<std::string> FatVolume::own_label() const {
    return fs_->label();
}

std::optional<std::filesystem::path> FatVolume::host_path(const VolumePath&) const {
    return std::nullopt;
}

std::uint32_t FatVolume::sector_count() const {
    return fs_->geometry().total_sectors;
}

DosError FatVolume::read_sectors(std::uint32_t first, std::span<std::uint8_t> into) const {
    return fs_->read_sectors(first, into) ? DosError::none : DosError::sector_not_found;
}

DosError FatVolume::write_sectors(std::uint32_t first, std::span<const std::uint8_t> from) const {
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    return fs_->write_sectors(first, from) ? DosError::none : DosError::sector_not_found;
}

// Describes the whole image, partition table included, whereas sector_count covers the volume
// alone. A 1,474,560-byte diskette image has 2880 sectors of 512 bytes. Tracks and heads are at
// least 1 even where the geometry holds 0, so that sector arithmetic never divides by zero.
std::optional<DiskShape> FatVolume::disk_shape() const {
    const FatGeometry& geometry = fs_->geometry();
    DiskShape shape;
    shape.sectors =
        std::uint32_t(std::min<std::uint64_t>(fs_->image().size() / sector_bytes, UINT32_MAX));
    shape.sectors_per_track = std::max<std::uint16_t>(geometry.sectors_per_track, 1);
    shape.heads = std::max<std::uint16_t>(geometry.heads, 1);
    return shape;
}

// Counts sectors from the first byte of the image, so on a hard disk image it also reaches what
// lies before the volume.
DosError FatVolume::read_disk(std::uint32_t first, std::span<std::uint8_t> into) const {
    return fs_->image().read(std::uint64_t(first) * sector_bytes, into)
               ? DosError::none
               : DosError::sector_not_found;
}

DosError FatVolume::write_disk(std::uint32_t first, std::span<const std::uint8_t> from) const {
    if (!fs_->writable()) {
        return DosError::write_protected;
    }
    if (!fs_->image().write(std::uint64_t(first) * sector_bytes, from)) {
        return DosError::sector_not_found;
    }
    // The write went to the image past the file system object, which has to be told that the disk
    // under it changed.
    fs_->disk_written();
    return DosError::none;
}

// Finds out by trying: the image is mounted read-only and dropped again at once, and the text of
// the exception becomes the answer. Only std::invalid_argument is turned into a text; other
// exceptions pass through. A folder is accepted without a look inside.
std::optional<std::string> disk_refusal(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    if (!is_disk_image(path)) {
        return "there is no folder or disk image '" + path.string() + "'";
    }
    try {
        FatVolume(path, ImageAccess::read_only);
    } catch (const std::invalid_argument& refused) {
        return refused.what();
    }
    return std::nullopt;
}

} // namespace pc::drives::fat
