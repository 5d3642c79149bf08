/*
 * Works on a FAT12 or FAT16 volume that starts at a given place in an image. The first FAT is kept
 * whole in memory: lookups use that copy, while changes go to it and then to each FAT on the disk.
 * Folders are handled as lists of 32-byte slots, each known by its byte offset in the image, and
 * an entry carries its slot so that it can be written back or erased in place. The free-cluster
 * count has to follow the table, so it is adjusted on allocation and release and recounted when
 * FAT sectors are written directly. Every write path also raises generation_, even if the write
 * then fails.
 */
#include "pc/drives/fat/fat_filesystem.hpp"

#include <algorithm>
#include <stdexcept>

namespace pc::drives::fat {

namespace {

// Fields of a folder entry.
namespace field {
// Byte offsets within a 32-byte entry, after the 11 bytes of the name. Bytes 12 to 21 have no
// field here: decode_entry ignores them and encode_entry writes them as zero.
constexpr std::size_t attributes = 11;
constexpr std::size_t time = 22;
constexpr std::size_t date = 24;
constexpr std::size_t first_cluster = 26;
constexpr std::size_t size = 28;
} // namespace field

constexpr std::uint8_t end_of_folder = 0x00;
constexpr std::uint8_t deleted_entry = 0xE5;
// A first name byte of 05h stands for E5h, which DOS uses to mark a deleted entry.
constexpr std::uint8_t escaped_e5 = 0x05;
// Values from here upwards end a chain, so a reader must compare with >=. The code itself writes
// the highest value, FFFh or FFFFh.
constexpr std::uint32_t fat12_end = 0xFF8;
constexpr std::uint32_t fat16_end = 0xFFF8;
constexpr std::uint32_t free_cluster = 0;

// FAT stores words low byte first whatever the host's own order. Both at and at + 1 must lie
// within the span.
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

void put_word(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = std::uint8_t(value & 0xFF);
    bytes[at + 1] = std::uint8_t(value >> 8);
}

// The slot is kept with the fields because write_entry and erase_entry find their place on the
// disk by it alone.
FolderEntry decode_entry(std::span<const std::uint8_t, directory_entry_bytes> bytes,
                         std::uint64_t slot) {
    FolderEntry entry;
    std::copy_n(bytes.begin(), entry.name.size(), entry.name.begin());
    if (std::uint8_t(entry.name[0]) == escaped_e5) {
        entry.name[0] = char(deleted_entry);
    }
    entry.attributes = bytes[field::attributes];
    entry.time = word_at(bytes, field::time);
    entry.date = word_at(bytes, field::date);
    entry.first_cluster = word_at(bytes, field::first_cluster);
    // The 32-bit size is joined from two words: low word 1388h and high word 0001h give 11388h, or
    // 70536 bytes.
    entry.size = word_at(bytes, field::size) | std::uint32_t(word_at(bytes, field::size + 2)) << 16;
    entry.slot = slot;
    return entry;
}

std::array<std::uint8_t, directory_entry_bytes> encode_entry(const FolderEntry& entry) {
    std::array<std::uint8_t, directory_entry_bytes> bytes{};
    std::copy(entry.name.begin(), entry.name.end(), bytes.begin());
    // Written unescaped, a name that starts with E5h would mark its own entry as deleted.
    if (bytes[0] == deleted_entry) {
        bytes[0] = escaped_e5;
    }
    bytes[field::attributes] = entry.attributes;
    put_word(bytes, field::time, entry.time);
    put_word(bytes, field::date, entry.date);
    put_word(bytes, field::first_cluster, std::uint16_t(entry.first_cluster));
    put_word(bytes, field::size, std::uint16_t(entry.size & 0xFFFF));
    put_word(bytes, field::size + 2, std::uint16_t(entry.size >> 16));
    return bytes;
}

std::string trimmed(std::string_view text) {
    // For text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
    // is empty.
    return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

} // namespace

// Joins the two padded parts: "README  TXT" becomes "README.TXT". A blank extension adds no dot,
// so "MAKEFILE" stays as it is.
std::string dos_name_of(const NameField& field) {
    const std::string_view all(field.data(), field.size());
    std::string name = trimmed(all.substr(0, 8));
    const std::string extension = trimmed(all.substr(8));
    if (!extension.empty()) {
        name += '.' + extension;
    }
    return name;
}

// The reverse of dos_name_of, cutting what does not fit: "LONGFILENAME.TEXT" gives "LONGFILE" and
// "TEX". Letters are copied as they come, so the caller must supply them in the case the disk
// uses.
NameField field_of(std::string_view dos_name) {
    NameField field;
    field.fill(' ');
    // The dots of "." and ".." are the name itself and not a separator. Without a dot the position
    // is npos, and the min below then limits the base to 8 characters.
    const auto dot =
        dos_name == "." || dos_name == ".." ? std::string_view::npos : dos_name.find('.');
    const std::string_view base = dos_name.substr(0, std::min<std::size_t>(dot, 8));
    std::copy(base.begin(), base.end(), field.begin());
    if (dot != std::string_view::npos) {
        const std::string_view extension = dos_name.substr(dot + 1, 3);
        std::copy(extension.begin(), extension.end(), field.begin() + 8);
    }
    return field;
}

FatFileSystem::FatFileSystem(std::shared_ptr<DiskImage> image, std::uint64_t base,
                             const FatGeometry& geometry)
    : image_(std::move(image)), base_(base), geometry_(geometry) {
    // Sized before the load, because read_sectors fills exactly the span it is given.
    table_.resize(std::size_t(geometry_.sectors_per_fat) * geometry_.bytes_per_sector);
    if (!load_table()) {
        throw std::invalid_argument("the allocation table lies past the end of the image");
    }
}

// Reads only the first FAT; the other copies are written but not consulted. The free count is
// rebuilt from zero, so the call can be repeated at any time.
bool FatFileSystem::load_table() {
    if (!read_sectors(geometry_.fat_sector(0), table_)) {
        return false;
    }
    free_clusters_ = 0;
    for (std::uint32_t cluster = first_data_cluster; is_data_cluster(cluster); ++cluster) {
        free_clusters_ += next_of(cluster) == free_cluster ? 1 : 0;
    }
    return true;
}

std::uint32_t FatFileSystem::next_of(std::uint32_t cluster) const {
    if (geometry_.twelve_bit()) {
        // FAT12 entries take one and a half bytes, so two neighbours share a byte. Cluster 4
        // starts at byte 6 and is the low 12 bits of the word there; cluster 5 starts at byte 7
        // and is the high 12 bits.
        const std::size_t at = cluster + cluster / 2;
        const std::uint16_t pair = word_at(table_, at);
        return (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFFu;
    }
    return word_at(table_, std::size_t(cluster) * 2);
}

bool FatFileSystem::ends_chain(std::uint32_t value) const {
    return value >= (geometry_.twelve_bit() ? fat12_end : fat16_end);
}

// Follows the links from a first cluster to an end mark. Cluster 0 gives an empty, unbroken chain.
// A link to a free or impossible cluster, or back to one already seen, sets broken and keeps what
// was walked: 5 to 6 to 5 gives clusters 5 and 6.
Chain FatFileSystem::chain(std::uint32_t first) const {
    Chain result;
    if (first == free_cluster) {
        return result;
    }
    std::vector<bool> seen(geometry_.cluster_count() + first_data_cluster);
    std::uint32_t cluster = first;
    while (true) {
        // The range test comes first, since it keeps the index into seen within bounds. The seen
        // test makes the loop finite on any table.
        if (!is_data_cluster(cluster) || seen[cluster]) {
            result.broken = true;
            return result;
        }
        seen[cluster] = true;
        result.clusters.push_back(cluster);
        const std::uint32_t next = next_of(cluster);
        if (ends_chain(next)) {
            return result;
        }
        cluster = next;
    }
}

bool FatFileSystem::write_fat_entry(std::uint32_t cluster, std::uint32_t value) {
    std::size_t at = 0;
    std::size_t length = 2;
    if (geometry_.twelve_bit()) {
        at = cluster + cluster / 2;
        std::uint16_t pair = word_at(table_, at);
        // Only 12 of the 16 bits belong to this entry; the other four are part of a neighbour and
        // must be kept. Setting cluster 5 to 123h makes the word 123h shifted up by four, plus its
        // old low four bits.
        pair = (cluster & 1) != 0 ? std::uint16_t((pair & 0x000F) | value << 4)
                                  : std::uint16_t((pair & 0xF000) | (value & 0x0FFF));
        put_word(table_, at, pair);
    } else {
        at = std::size_t(cluster) * 2;
        put_word(table_, at, std::uint16_t(value));
    }
    ++generation_;
    bool sound = true;
    for (unsigned copy = 0; copy < geometry_.fat_count; ++copy) {
        const std::uint64_t offset = sector_offset(geometry_.fat_sector(copy)) + at;
        // The write stands before && sound so that each copy is tried even after an earlier one
        // failed. Two bytes are written for FAT12 as well, as the entry spans both.
        sound = image_->write(offset, std::span(table_).subspan(at, length)) && sound;
    }
    return sound;
}

// Takes a free cluster, fills it with zeros, marks it as the end of a chain and, unless previous
// is 0, links it after previous. Nothing is returned when the volume is write-protected, full or
// refuses a write.
std::optional<std::uint32_t> FatFileSystem::allocate(std::uint32_t previous) {
    if (!writable() || free_clusters_ == 0) {
        return std::nullopt;
    }
    const std::uint32_t end = geometry_.cluster_count() + first_data_cluster;
    for (std::uint32_t step = 0; step < geometry_.cluster_count(); ++step) {
        // The search starts at the last cluster given out and wraps round. With 100 clusters,
        // numbered 2 to 101, and a start at 100, it tries 100, 101, 2, 3 and so on, each once.
        const std::uint32_t cluster =
            first_data_cluster +
            (search_from_ - first_data_cluster + step) % (end - first_data_cluster);
        if (next_of(cluster) != free_cluster) {
            continue;
        }
        // The contents are cleared before the cluster joins a chain, so old data does not show up
        // in a file, and a folder that grows finds end marks in its new slots.
        const std::vector<std::uint8_t> zeros(geometry_.cluster_bytes());
        if (!write_in_cluster(cluster, 0, zeros) ||
            !write_fat_entry(cluster, geometry_.twelve_bit() ? 0xFFF : 0xFFFF)) {
            return std::nullopt;
        }
        --free_clusters_;
        search_from_ = cluster;
        // The link comes last, when the new cluster already has its end mark, so previous does not
        // point at a free cluster in between.
        if (previous != free_cluster && !write_fat_entry(previous, cluster)) {
            return std::nullopt;
        }
        return cluster;
    }
    return std::nullopt;
}

void FatFileSystem::free_chain(std::uint32_t first) {
    // The whole chain is collected before the first entry is cleared, because clearing an entry
    // destroys the link to the next. For a broken chain, the clusters up to the break are freed.
    for (const std::uint32_t cluster : chain(first).clusters) {
        if (write_fat_entry(cluster, free_cluster)) {
            ++free_clusters_;
        }
    }
}

void FatFileSystem::cut_chain_after(std::uint32_t last) {
    // Read before the end mark overwrites it, or the tail could no longer be found. The cluster
    // last itself stays allocated.
    const std::uint32_t next = next_of(last);
    write_fat_entry(last, geometry_.twelve_bit() ? 0xFFF : 0xFFFF);
    if (!ends_chain(next)) {
        free_chain(next);
    }
}

bool FatFileSystem::read_sectors(std::uint64_t first, std::span<std::uint8_t> into) const {
    // Sector numbers count from the start of the volume, not of the image. The first test keeps
    // the subtraction in the second from wrapping, and the limit is the volume's own size even
    // when the image is longer.
    if (first >= geometry_.total_sectors ||
        into.size() > (geometry_.total_sectors - first) * geometry_.bytes_per_sector) {
        return false;
    }
    return image_->read(sector_offset(first), into);
}

bool FatFileSystem::write_sectors(std::uint64_t first, std::span<const std::uint8_t> from) {
    if (first >= geometry_.total_sectors ||
        from.size() > (geometry_.total_sectors - first) * geometry_.bytes_per_sector) {
        return false;
    }
    ++generation_;
    const std::uint64_t sectors = from.size() / geometry_.bytes_per_sector;
    const bool written = image_->write(sector_offset(first), from);
    // A program that writes the FAT's sectors itself changes what the volume allocates from.
    if (first < geometry_.fat_sector(1) && first + sectors > geometry_.fat_sector(0)) {
        // The reload runs even when the write failed, since part of it may have reached the image.
        // fat_sector(1) is where the first FAT ends, so a write to later copies alone changes
        // nothing in memory.
        return load_table() && written;
    }
    return written;
}

bool FatFileSystem::read_in_cluster(std::uint32_t cluster, std::uint32_t offset,
                                    std::span<std::uint8_t> into) const {
    // A transfer must stay inside one cluster, because the next cluster of a file may lie
    // anywhere; the caller splits longer ones along the chain.
    if (!is_data_cluster(cluster) || offset > geometry_.cluster_bytes() ||
        into.size() > geometry_.cluster_bytes() - offset) {
        return false;
    }
    return image_->read(sector_offset(geometry_.cluster_sector(cluster)) + offset, into);
}

bool FatFileSystem::write_in_cluster(std::uint32_t cluster, std::uint32_t offset,
                                     std::span<const std::uint8_t> from) {
    if (!is_data_cluster(cluster) || offset > geometry_.cluster_bytes() ||
        from.size() > geometry_.cluster_bytes() - offset) {
        return false;
    }
    // Raised here because this path goes to the image directly and not through write_sectors.
    ++generation_;
    return image_->write(sector_offset(geometry_.cluster_sector(cluster)) + offset, from);
}

// Lists the byte offsets of a folder's entries in disk order. The root is a fixed area outside the
// clusters, and other folders are chains. A broken chain clears sound but still yields the slots
// found, so callers that need the full folder must test it.
std::vector<std::uint64_t> FatFileSystem::slots_of(std::uint32_t folder, bool& sound) const {
    std::vector<std::uint64_t> slots;
    sound = true;
    if (folder == root_folder) {
        const std::uint64_t start = sector_offset(geometry_.root_sector());
        for (std::uint32_t index = 0; index < geometry_.root_entries; ++index) {
            slots.push_back(start + std::uint64_t(index) * directory_entry_bytes);
        }
        return slots;
    }
    const Chain clusters = chain(folder);
    sound = !clusters.broken;
    for (const std::uint32_t cluster : clusters.clusters) {
        const std::uint64_t start = sector_offset(geometry_.cluster_sector(cluster));
        for (std::uint32_t at = 0; at < geometry_.cluster_bytes(); at += directory_entry_bytes) {
            slots.push_back(start + at);
        }
    }
    return slots;
}

// No value means that the folder could not be read in full; an empty list means a folder with
// nothing to show. The dot entries of a subfolder are included.
std::optional<std::vector<FolderEntry>> FatFileSystem::entries(std::uint32_t folder) const {
    bool sound = true;
    const std::vector<std::uint64_t> slots = slots_of(folder, sound);
    if (!sound) {
        return std::nullopt;
    }
    std::vector<FolderEntry> result;
    std::array<std::uint8_t, directory_entry_bytes> bytes{};
    for (const std::uint64_t slot : slots) {
        if (!image_->read(slot, bytes)) {
            return std::nullopt;
        }
        // A zero first byte ends the folder, so the slots after it are not looked at and may hold
        // anything.
        if (bytes[0] == end_of_folder) {
            break;
        }
        const FolderEntry entry = decode_entry(bytes, slot);
        if (std::uint8_t(entry.name[0]) == deleted_entry ||
            (entry.attributes & entry_attribute::long_name) == entry_attribute::long_name ||
            (entry.attributes & entry_attribute::volume_label) != 0) {
            continue;
        }
        result.push_back(entry);
    }
    return result;
}

std::optional<std::string> FatFileSystem::label() const {
    bool sound = true;
    std::array<std::uint8_t, directory_entry_bytes> bytes{};
    for (const std::uint64_t slot : slots_of(root_folder, sound)) {
        // A read failure ends the search like the end of the folder does, so the volume then
        // appears to have no label.
        if (!image_->read(slot, bytes) || bytes[0] == end_of_folder) {
            break;
        }
        const FolderEntry entry = decode_entry(bytes, slot);
        if (std::uint8_t(entry.name[0]) != deleted_entry &&
            (entry.attributes & entry_attribute::long_name) == entry_attribute::volume_label) {
            return trimmed(std::string_view(entry.name.data(), entry.name.size()));
        }
    }
    return std::nullopt;
}

// Finds a slot for a new entry by the first byte of each, and makes a subfolder one cluster longer
// when it is full. Nothing is reserved: until write_entry fills the slot, another call can return
// the same one.
std::optional<std::uint64_t> FatFileSystem::free_slot(std::uint32_t folder) {
    bool sound = true;
    const std::vector<std::uint64_t> slots = slots_of(folder, sound);
    if (!sound) {
        return std::nullopt;
    }
    std::uint8_t first = 0;
    for (const std::uint64_t slot : slots) {
        if (!image_->read(slot, std::span(&first, 1))) {
            return std::nullopt;
        }
        if (first == end_of_folder || first == deleted_entry) {
            return slot;
        }
    }
    // The root's size is fixed when the disk is formatted, so a full root takes no more entries
    // however much space is free.
    if (folder == root_folder) {
        return std::nullopt;
    }
    const Chain clusters = chain(folder);
    const auto added = allocate(clusters.clusters.back());
    if (!added) {
        return std::nullopt;
    }
    // allocate() has cleared the new cluster, so its first slot is free and the following one
    // already ends the folder.
    return cluster_offset(*added);
}

// The slot must come from entries() or free_slot(), as it is used as an image offset without a
// check that it belongs to a folder.
bool FatFileSystem::write_entry(const FolderEntry& entry) {
    ++generation_;
    return image_->write(entry.slot, encode_entry(entry));
}

// Changes only the first byte of the entry. The clusters stay allocated until free_chain is called
// for them, so the caller needs the first cluster from its own copy.
bool FatFileSystem::erase_entry(const FolderEntry& entry) {
    const std::uint8_t mark = deleted_entry;
    ++generation_;
    return image_->write(entry.slot, std::span(&mark, 1));
}

} // namespace pc::drives::fat
