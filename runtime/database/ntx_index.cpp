/*
 * Keeps an index file as a B-tree of fixed-size pages behind a header page. Pages are read when
 * first needed and stay in pages_; insert, remove and build change them there and mark them dirty,
 * and flush takes them to the file. Interior items are entries themselves, not copies of leaf
 * entries, so a search may find its answer at any level. Lookups go down from root_ with a
 * predicate and return an entry by value, which after and before take to move on. A child offset
 * of 0 means no page, since the header lies there.
 */
#include "runtime/database/ntx_index.hpp"

#include "runtime/database/little_endian.hpp"
#include "runtime/interpreter.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace runtime::database {

namespace {

// Header offsets.
constexpr std::size_t signature_at = 0;
constexpr std::size_t version_at = 2;
constexpr std::size_t root_at = 4;
constexpr std::size_t free_page_at = 8;
constexpr std::size_t item_size_at = 12;
constexpr std::size_t key_length_at = 14;
constexpr std::size_t decimals_at = 16;
constexpr std::size_t max_items_at = 18;
constexpr std::size_t half_page_at = 20;
constexpr std::size_t expression_at = 22;
constexpr std::size_t unique_at = 278;
// Where the later versions of the format keep a FOR condition.
constexpr std::size_t condition_at = 282;
// Item offsets.
constexpr std::uint32_t record_at = 4;
// Also the size of an item without its key: the left child and the record number, four bytes each.
constexpr std::uint32_t key_at = 8;
constexpr std::uint32_t count_size = 2;
constexpr std::uint32_t offset_size = 2;
// No real index is this deep; a deeper descent is a loop among damaged pages.
constexpr int deepest_tree = 64;
// The items a page of the key length holds: count, offsets and items (one more than the keys,
// for the last child) within the page, an even number so that a split halves it.
std::uint16_t items_for(std::uint32_t key_length) {
    // With pages of 1024 bytes and keys of 8, 1022 / 18 gives 56 slots; one is for the last child,
    // and the 55 left are rounded down to 54 items.
    const std::uint32_t slots =
        std::uint32_t(ntx::page_size - count_size) / (key_length + key_at + offset_size);
    std::uint32_t items = slots - 1;
    items -= items % 2;
    return std::uint16_t(items);
}

std::string text_at(const std::array<std::uint8_t, ntx::page_size>& page, std::size_t at) {
    const auto* start = reinterpret_cast<const char*>(&page[at]);
    // The length is bounded because an expression of the greatest length fills its place with no
    // zero byte after it.
    return std::string(start, strnlen(start, ntx::longest_expression));
}

int compare_keys(const std::string& left, const std::string& right) {
    // Compares as unsigned bytes over the shorter length only, so a key equals its own prefix.
    // Keys of one index share one length, which makes this a full comparison for them.
    return std::memcmp(left.data(), right.data(), std::min(left.size(), right.size()));
}

} // namespace

NtxIndex::NtxIndex(std::unique_ptr<DosFile> file) : file_(std::move(file)) {
    read_header();
}

NtxIndex::NtxIndex(std::unique_ptr<DosFile> file, IndexDefinition definition)
    : file_(std::move(file)), definition_(std::move(definition)) {
    if (definition_.key_length == 0 || definition_.key_length > ntx::longest_key) {
        throw RuntimeError("key length " + std::to_string(definition_.key_length) +
                           " is more than an index allows");
    }
    if (definition_.expression.size() > ntx::longest_expression ||
        definition_.condition.size() > ntx::longest_expression) {
        throw RuntimeError("index expression too long");
    }
    max_items_ = items_for(definition_.key_length);
    // The first page after the header becomes an empty root, so that a descent has a page to start
    // from. max_items_ must be set before the flush, which lays pages out by it.
    root_ = ntx::page_size;
    end_ = 2 * ntx::page_size;
    pages_[root_].dirty = true;
    header_dirty_ = true;
    flush();
}

// Throws, so the checks that call it need no return after it.
void NtxIndex::damaged(const std::string& what) const {
    throw RuntimeError("damaged index " + name() + ": " + what);
}

// Equal keys are ordered by record number. This makes each key and record pair a place of its own,
// by which remove finds one entry among duplicates and after steps through them.
bool NtxIndex::less(const Item& item, const IndexEntry& entry) {
    const int order = compare_keys(item.key, entry.key);
    return order < 0 || (order == 0 && item.record < entry.record);
}

void NtxIndex::read_header() {
    std::array<std::uint8_t, ntx::page_size> header{};
    const std::uint32_t size = file_->size();
    if (file_->read(0, header) < ntx::page_size) {
        damaged("shorter than an index header");
    }
    const std::uint32_t signature = read16(&header[signature_at]);
    if (signature != ntx::signature && signature != ntx::old_signature) {
        damaged("signature " + std::to_string(signature) + " is not an index's");
    }
    version_ = std::uint16_t(read16(&header[version_at]));
    root_ = read32(&header[root_at]);
    definition_.key_length = std::uint16_t(read16(&header[key_length_at]));
    definition_.decimals = std::uint8_t(read16(&header[decimals_at]));
    max_items_ = std::uint16_t(read16(&header[max_items_at]));
    definition_.expression = text_at(header, expression_at);
    definition_.unique = header[unique_at] != 0;
    definition_.condition = text_at(header, condition_at);
    const std::uint32_t key_length = definition_.key_length;
    if (key_length == 0 || key_length > ntx::longest_key ||
        read16(&header[item_size_at]) != key_length + key_at) {
        damaged("key length " + std::to_string(key_length) + " is not an index's");
    }
    // Reckoned in 64 bits from the file's own item count. page relies on this test: a count up to
    // max_items_ then keeps the whole offset table within the page.
    const std::uint64_t page_bytes =
        count_size + (std::uint64_t(max_items_) + 1) * (offset_size + key_length + key_at);
    if (max_items_ < 2 || page_bytes > ntx::page_size) {
        damaged("pages of " + std::to_string(max_items_) + " items do not fit");
    }
    if (root_ < ntx::page_size || root_ % ntx::page_size != 0 || root_ >= size) {
        damaged("root page " + std::to_string(root_) + " is not in the file");
    }
    if (definition_.expression.empty()) {
        damaged("no key expression");
    }
    // Rounded up to a whole page, so that a new page does not overlap an incomplete one at the
    // end: with 1024-byte pages, a size of 2500 gives 3072.
    end_ = (size + ntx::page_size - 1) / ntx::page_size * ntx::page_size;
}

void NtxIndex::write_header() {
    std::array<std::uint8_t, ntx::page_size> header{};
    write16(&header[signature_at], ntx::signature);
    write16(&header[version_at], version_);
    write32(&header[root_at], root_);
    // No list of free pages is kept; new pages are taken at the end of the file, and a page
    // emptied by remove stays in the tree.
    write32(&header[free_page_at], 0);
    write16(&header[item_size_at], definition_.key_length + key_at);
    write16(&header[key_length_at], definition_.key_length);
    write16(&header[decimals_at], definition_.decimals);
    write16(&header[max_items_at], max_items_);
    write16(&header[half_page_at], max_items_ / 2u);
    std::ranges::copy(definition_.expression, header.begin() + expression_at);
    header[unique_at] = definition_.unique ? 1 : 0;
    std::ranges::copy(definition_.condition, header.begin() + condition_at);
    file_->write(0, header);
}

NtxIndex::Page& NtxIndex::page(std::uint32_t offset) {
    if (const auto kept = pages_.find(offset); kept != pages_.end()) {
        return kept->second;
    }
    if (offset < ntx::page_size || offset % ntx::page_size != 0 || offset >= end_) {
        damaged("page pointer " + std::to_string(offset) + " is not in the file");
    }
    std::array<std::uint8_t, ntx::page_size> bytes{};
    if (file_->read(offset, bytes) < ntx::page_size) {
        damaged("page " + std::to_string(offset) + " is cut short");
    }
    const std::uint32_t count = read16(bytes.data());
    if (count > max_items_) {
        damaged("page " + std::to_string(offset) + " counts " + std::to_string(count) + " keys");
    }
    const std::uint32_t item_size = definition_.key_length + key_at;
    Page loaded;
    // Runs once more than there are keys: the item after the last key holds only the last child.
    // Items are reached through the offset table, as their order within the page need not be that
    // of the keys.
    for (std::uint32_t position = 0; position <= count; ++position) {
        const std::uint32_t at = read16(&bytes[count_size + position * offset_size]);
        if (at + item_size > ntx::page_size || at < count_size) {
            damaged("page " + std::to_string(offset) + " has an item outside it");
        }
        const std::uint32_t child = read32(&bytes[at]);
        if (position == count) {
            loaded.last_child = child;
            break;
        }
        loaded.items.push_back({child, read32(&bytes[at + record_at]),
                                std::string(reinterpret_cast<const char*>(&bytes[at + key_at]),
                                            definition_.key_length)});
    }
    return pages_.emplace(offset, std::move(loaded)).first->second;
}

// Lays the items out afresh in key order and fills the offset table for the unused slots too. With
// 10-byte keys and 50 items, slot 0 lies at 2 + 51 * 2 = 104 and slot 1 at 122. The page must hold
// no more than max_items_ items, and each key must be key_length bytes, since it is copied whole
// into its slot.
void NtxIndex::write_page(const Page& page, std::span<std::uint8_t> bytes) {
    std::ranges::fill(bytes, 0);
    const std::uint32_t item_size = definition_.key_length + key_at;
    const std::uint32_t first_item = count_size + (max_items_ + 1u) * offset_size;
    write16(bytes.data(), std::uint32_t(page.items.size()));
    for (std::uint32_t slot = 0; slot <= max_items_; ++slot) {
        const std::uint32_t at = first_item + slot * item_size;
        write16(&bytes[count_size + slot * offset_size], at);
        if (slot < page.items.size()) {
            const Item& item = page.items[slot];
            write32(&bytes[at], item.child);
            write32(&bytes[at + record_at], item.record);
            std::ranges::copy(item.key, bytes.begin() + at + key_at);
        } else if (slot == page.items.size()) {
            write32(&bytes[at], page.last_child);
        }
    }
}

std::uint32_t NtxIndex::new_page() {
    const std::uint32_t offset = end_;
    end_ += ntx::page_size;
    // The page exists only in pages_ until flush writes it.
    pages_[offset].dirty = true;
    return offset;
}

// Changed pages that lie side by side go to the file in one write.
void NtxIndex::flush() {
    bool changed = header_dirty_;
    std::vector<std::uint8_t> run;
    std::uint32_t run_start = 0;
    const auto write_run = [&] {
        if (!run.empty()) {
            file_->write(run_start, run);
            run.clear();
        }
    };
    for (auto& [offset, kept] : pages_) {
        if (!kept.dirty) {
            continue;
        }
        // A gap between this page and the run before it ends that run.
        if (run.empty() || run_start + run.size() != offset) {
            write_run();
            run_start = offset;
        }
        run.resize(run.size() + ntx::page_size);
        write_page(kept, std::span(run).last(ntx::page_size));
        kept.dirty = false;
        changed = true;
    }
    write_run();
    if (changed) {
        // The header goes after the pages, so the root it names has already been written. The
        // version rises once for a flush that wrote something, however many pages changed; a flush
        // with no changes leaves the file alone.
        ++version_;
        write_header();
        header_dirty_ = false;
    }
}

void NtxIndex::forget() {
    // Changes not yet flushed are dropped with the pages; root, definition and end are then taken
    // from the file again.
    pages_.clear();
    read_header();
}

// Each level fills a page from the left; the entry after a full page goes up a level as the
// parent's item of that page, and a new page starts. At the end each level's last page becomes
// the last child of the page above it.
void NtxIndex::build(const std::vector<IndexEntry>& sorted) {
    // The entries must already be in the order of less: they are placed as they come, with no
    // sorting and no check for duplicates in a unique index.
    pages_.clear();
    end_ = ntx::page_size;
    std::vector<std::uint32_t> filling;
    const auto place = [&](auto& self, std::size_t level, Item item) -> void {
        if (level == filling.size()) {
            filling.push_back(new_page());
        }
        Page& at = page(filling[level]);
        if (at.items.size() < max_items_) {
            at.items.push_back(std::move(item));
            return;
        }
        // On a leaf item.child is 0; higher up it is the page just filled below, which lies right
        // of this page's last item. With two items a page, entries 1 and 2 fill a leaf, 3 goes up
        // pointing at it, and 4 and 5 start the next leaf.
        at.last_child = item.child;
        item.child = filling[level];
        filling[level] = new_page();
        self(self, level + 1, std::move(item));
    };
    for (const IndexEntry& entry : sorted) {
        place(place, 0, Item{0, entry.record, entry.key});
    }
    // An index without entries still needs a root page.
    if (filling.empty()) {
        filling.push_back(new_page());
    }
    for (std::size_t level = 0; level + 1 < filling.size(); ++level) {
        page(filling[level + 1]).last_child = filling[level];
    }
    root_ = filling.back();
    header_dirty_ = true;
    // Cuts off pages left from a larger tree; end_ is final by now, as no page is added after
    // this.
    file_->truncate(end_);
    flush();
}

// The predicate must be false up to some entry and true from there on. In each page the first item
// that holds is the best so far, and only the subtree to its left can have an earlier one. Looking
// for 15 or more among 10, 20 and 30 notes 20 and goes down between 10 and 20; a 17 found there
// replaces it, otherwise 20 stands.
std::optional<IndexEntry> NtxIndex::first_where(const Predicate& holds) {
    std::optional<IndexEntry> found;
    std::uint32_t offset = root_;
    for (int depth = 0; offset != 0; ++depth) {
        if (depth > deepest_tree) {
            damaged("its pages form a loop");
        }
        const Page& at = page(offset);
        const auto position = std::size_t(
            std::ranges::partition_point(at.items, [&](const Item& item) { return !holds(item); }) -
            at.items.begin());
        if (position < at.items.size()) {
            found = IndexEntry{at.items[position].key, at.items[position].record};
        }
        offset = at.child(position);
    }
    return found;
}

// The mirror of first_where: the predicate holds up to some entry and fails after it. The item
// before the first failure is noted, and the subtree between the two can only have later ones. For
// less than 25 among 10, 20 and 30, it notes 20 and looks between 20 and 30.
std::optional<IndexEntry> NtxIndex::last_where(const Predicate& holds) {
    std::optional<IndexEntry> found;
    std::uint32_t offset = root_;
    for (int depth = 0; offset != 0; ++depth) {
        if (depth > deepest_tree) {
            damaged("its pages form a loop");
        }
        const Page& at = page(offset);
        const auto position = std::size_t(
            std::ranges::partition_point(at.items, [&](const Item& item) { return holds(item); }) -
            at.items.begin());
        if (position > 0) {
            found = IndexEntry{at.items[position - 1].key, at.items[position - 1].record};
        }
        offset = at.child(position);
    }
    return found;
}

std::optional<IndexEntry> NtxIndex::first() {
    return first_where([](const Item&) { return true; });
}

std::optional<IndexEntry> NtxIndex::last() {
    return last_where([](const Item&) { return true; });
}

// Goes by key and record, not by a place in a page, so it works after pages have split and even
// when the entry itself has been removed.
std::optional<IndexEntry> NtxIndex::after(const IndexEntry& entry) {
    return first_where([&](const Item& item) {
        const int order = compare_keys(item.key, entry.key);
        return order > 0 || (order == 0 && item.record > entry.record);
    });
}

std::optional<IndexEntry> NtxIndex::before(const IndexEntry& entry) {
    return last_where([&](const Item& item) { return less(item, entry); });
}

// Gives the first entry whose key begins with the prefix or, if there is none, the next one above
// it, so the caller has to compare. An empty prefix gives the first entry.
std::optional<IndexEntry> NtxIndex::at_or_after(const std::string& prefix) {
    return first_where([&](const Item& item) {
        return std::memcmp(item.key.data(), prefix.data(),
                           std::min(item.key.size(), prefix.size())) >= 0;
    });
}

bool NtxIndex::contains_key(const std::string& key) {
    const auto found = at_or_after(key);
    return found && found->key == key;
}

// Returns false, with the tree unchanged, when a unique index has the key already, whatever its
// record. The path keeps each page with the position taken in it, which split needs to place the
// items that move up.
bool NtxIndex::insert(const IndexEntry& entry) {
    if (definition_.unique && contains_key(entry.key)) {
        return false;
    }
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    std::uint32_t offset = root_;
    for (int depth = 0;; ++depth) {
        if (depth > deepest_tree) {
            damaged("its pages form a loop");
        }
        const Page& at = page(offset);
        const auto position =
            std::size_t(std::ranges::partition_point(
                            at.items, [&](const Item& item) { return less(item, entry); }) -
                        at.items.begin());
        path.emplace_back(offset, position);
        if (at.child(position) == 0) {
            break;
        }
        offset = at.child(position);
    }
    Page& leaf = page(path.back().first);
    // This may put the leaf one item over max_items_; split must bring it back before a flush can
    // write it.
    leaf.items.insert(leaf.items.begin() + std::ptrdiff_t(path.back().second),
                      Item{0, entry.record, entry.key});
    leaf.dirty = true;
    split(path);
    return true;
}

// Splits the full pages of the path from the leaf up: the page keeps its offset with the upper
// half (so that its parent's pointer still leads to it), a new page takes the lower half and the
// middle item moves up into the parent, pointing at the new page.
void NtxIndex::split(std::vector<std::pair<std::uint32_t, std::size_t>>& path) {
    while (!path.empty()) {
        const std::uint32_t offset = path.back().first;
        path.pop_back();
        if (page(offset).items.size() <= max_items_) {
            return;
        }
        const std::uint32_t lower_offset = new_page();
        Page& full = page(offset);
        Page& lower = page(lower_offset);
        // With at most 4 items, a page of a b c d e has its middle at 2: a and b go to the new
        // page, c moves up, and d and e stay. The left child of c, which lies between b and c,
        // becomes the new page's last child.
        const std::size_t middle = full.items.size() / 2;
        Item promoted = full.items[middle];
        lower.items.assign(full.items.begin(), full.items.begin() + std::ptrdiff_t(middle));
        lower.last_child = promoted.child;
        full.items.erase(full.items.begin(), full.items.begin() + std::ptrdiff_t(middle) + 1);
        full.dirty = true;
        lower.dirty = true;
        promoted.child = lower_offset;
        if (path.empty()) {
            const std::uint32_t new_root = new_page();
            Page& root = page(new_root);
            root.items.push_back(std::move(promoted));
            root.last_child = offset;
            root_ = new_root;
            header_dirty_ = true;
            return;
        }
        Page& parent = page(path.back().first);
        // The position is the one through which the descent reached the split page. Inserting
        // there puts the promoted item just before the pointer to the upper half, which itself
        // needs no change.
        parent.items.insert(parent.items.begin() + std::ptrdiff_t(path.back().second),
                            std::move(promoted));
        parent.dirty = true;
    }
}

// The largest entry of a subtree: in its rightmost page that has any, walking down the last
// children; a page's last item when everything below its last child is empty.
std::optional<IndexEntry> NtxIndex::last_in(std::uint32_t subtree, int depth) {
    if (subtree == 0) {
        return std::nullopt;
    }
    if (depth > deepest_tree) {
        damaged("its pages form a loop");
    }
    const Page& at = page(subtree);
    // Both are copied before going down, where further pages may be loaded. The last item is above
    // everything under its own left child, so only the last child can hold a larger entry.
    const std::uint32_t last_child = at.last_child;
    std::optional<IndexEntry> own;
    if (!at.items.empty()) {
        own = IndexEntry{at.items.back().key, at.items.back().record};
    }
    if (auto deeper = last_in(last_child, depth + 1)) {
        return deeper;
    }
    return own;
}

// An entry of a leaf goes; one of an interior page is replaced by the largest entry below its
// left, which goes from there, or, with nothing there, goes with its empty left side. Pages are
// not merged: a page may hold fewer than half its items until the index is built again.
bool NtxIndex::remove_from(std::uint32_t subtree, const IndexEntry& entry, int depth) {
    std::uint32_t offset = subtree;
    for (; offset != 0; ++depth) {
        if (depth > deepest_tree) {
            damaged("its pages form a loop");
        }
        Page& at = page(offset);
        const auto position =
            std::size_t(std::ranges::partition_point(
                            at.items, [&](const Item& item) { return less(item, entry); }) -
                        at.items.begin());
        const bool here = position < at.items.size() && at.items[position].key == entry.key &&
                          at.items[position].record == entry.record;
        if (!here) {
            offset = at.child(position);
            continue;
        }
        const std::uint32_t left = at.items[position].child;
        const auto replacement = last_in(left, depth + 1);
        if (!replacement) {
            Page& holder = page(offset);
            holder.items.erase(holder.items.begin() + std::ptrdiff_t(position));
            holder.dirty = true;
            return true;
        }
        // The replacement is taken out below before it is written here, or it would be in the tree
        // twice. If 20 goes and its left leaf holds 11 and 17, 17 leaves the leaf and takes the
        // place of 20, with the child pointer unchanged; the order holds, as 17 is above all that
        // remains on its left.
        remove_from(left, *replacement, depth + 1);
        Page& holder = page(offset);
        holder.items[position].key = replacement->key;
        holder.items[position].record = replacement->record;
        holder.dirty = true;
        return true;
    }
    // The descent ran out of pages: the entry is not in the index, and nothing was changed.
    return false;
}

void NtxIndex::remove(const IndexEntry& entry) {
    remove_from(root_, entry, 0);
}

} // namespace runtime::database
