#pragma once
// An NTX index: the family's B-tree of 1,024-byte pages. Page 0 is the header (signature and
// version words, the root page's offset, the key's length and decimals, the items a page holds,
// the key expression, the unique flag); every other page holds a count, a table of offsets to
// its item slots, and the items: the offset of the page of smaller keys, a record number and
// the key's bytes. The slot after the last item holds only the page of the larger keys. Keys of
// interior pages are entries like those of the leaves (a B-tree, not a B+ tree).
//
// Entries are ordered by their key bytes, then by record number. Pages are read through DOS
// when first needed and kept; changed ones are written back by flush().
#include "runtime/database/dos_file.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace runtime::database {

namespace ntx {
inline constexpr std::uint32_t page_size = 1024;
inline constexpr std::uint16_t signature = 6;
inline constexpr std::uint16_t old_signature = 3;
inline constexpr std::uint16_t longest_key = 256;
inline constexpr std::size_t longest_expression = 255;
} // namespace ntx

struct IndexEntry {
    std::string key;
    std::uint32_t record = 0;
    friend auto operator<=>(const IndexEntry&, const IndexEntry&) = default;
};

struct IndexDefinition {
    std::string expression;
    std::string condition; // empty: every record
    std::uint16_t key_length = 0;
    std::uint8_t decimals = 0;
    bool unique = false;
};

class NtxIndex {
  public:
    // Reads and checks the header. Throws RuntimeError naming the file when it is damaged.
    explicit NtxIndex(std::unique_ptr<DosFile> file);
    // An empty index in a new file.
    NtxIndex(std::unique_ptr<DosFile> file, IndexDefinition definition);

    const std::string& name() const { return file_->name(); }
    const IndexDefinition& definition() const { return definition_; }
    DosFile& file() { return *file_; }

    // A unique index keeps the first record of a key only: false when the key was there.
    bool insert(const IndexEntry& entry);
    void remove(const IndexEntry& entry);
    bool contains_key(const std::string& key);
    // Builds the tree of an empty index from entries in their order (sorted, each once; a
    // unique index's keys each once), the pages filled from the left as a rebuilt index is.
    void build(const std::vector<IndexEntry>& sorted);

    std::optional<IndexEntry> first();
    std::optional<IndexEntry> last();
    std::optional<IndexEntry> after(const IndexEntry& entry);
    std::optional<IndexEntry> before(const IndexEntry& entry);
    // The first entry whose key begins with `prefix` or comes after it.
    std::optional<IndexEntry> at_or_after(const std::string& prefix);

    // Changed pages and the header to the file.
    void flush();
    // Pages and header read again, for what another process changed.
    void forget();

    std::uint32_t root() const { return root_; }
    std::uint16_t items_per_page() const { return max_items_; }

  private:
    struct Item {
        std::uint32_t child = 0;
        std::uint32_t record = 0;
        std::string key;
    };
    struct Page {
        std::vector<Item> items;
        std::uint32_t last_child = 0; // the page of keys above the last item
        bool dirty = false;
        std::uint32_t child(std::size_t position) const {
            return position < items.size() ? items[position].child : last_child;
        }
        void set_child(std::size_t position, std::uint32_t page) {
            (position < items.size() ? items[position].child : last_child) = page;
        }
    };
    using Predicate = std::function<bool(const Item&)>;

    void read_header();
    void write_header();
    Page& page(std::uint32_t offset);
    void write_page(const Page& page, std::span<std::uint8_t> bytes);
    std::uint32_t new_page();
    [[noreturn]] void damaged(const std::string& what) const;
    std::optional<IndexEntry> first_where(const Predicate& holds);
    std::optional<IndexEntry> last_where(const Predicate& holds);
    std::optional<IndexEntry> last_in(std::uint32_t subtree, int depth);
    void split(std::vector<std::pair<std::uint32_t, std::size_t>>& path);
    bool remove_from(std::uint32_t subtree, const IndexEntry& entry, int depth);
    static bool less(const Item& item, const IndexEntry& entry);

    std::unique_ptr<DosFile> file_;
    IndexDefinition definition_;
    std::uint16_t version_ = 0;
    std::uint32_t root_ = 0;
    std::uint32_t end_ = 0; // where the next new page goes
    std::uint16_t max_items_ = 0;
    std::map<std::uint32_t, Page> pages_;
    bool header_dirty_ = false;
};

} // namespace runtime::database
