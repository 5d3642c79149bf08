/*
 * Loads an index file into memory and checks it in one recursive pass. walk() first reads the key
 * length and item limit from the header, because visit() needs both to find its way in a page;
 * visit() then goes down the child pointers and adds entries in key order, and walk() compares
 * neighbours at the end. Faults are collected as text and not thrown, and a bad page ends just its
 * own branch. The visited pages are kept after a walk, so each walk needs a new NtxChecker.
 */
#pragma once
// The tests' own reader of an NTX file, written from the format's description: it walks every
// page from the root and reports what is wrong (a page outside the file or visited twice, more
// keys than a page holds, an item outside its page, keys out of order), and the entries it met.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace database_test {

struct NtxWalk {
    std::vector<std::string> problems;
    std::vector<std::pair<std::string, std::uint32_t>> entries; // in the order walked
    std::string expression;
    // Levels from the root: 1 for a lone root page, 0 when the root pointer is zero.
    int depth = 0;
};

class NtxChecker {
  public:
    // A file that cannot be opened leaves bytes_ empty, which walk() reports as a missing header
    // page.
    explicit NtxChecker(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
    }

    NtxWalk walk() {
        NtxWalk result;
        if (bytes_.size() < page_size) {
            result.problems.push_back("no header page");
            return result;
        }
        key_length_ = word(14);
        max_items_ = word(18);
        // An item is a 4 byte child pointer, a 4 byte record number and the key, so a 10 character
        // key makes items of 18 bytes. A mismatch is noted and the walk goes on.
        if (word(0) != 6 || word(12) != key_length_ + 8 || word(20) != max_items_ / 2) {
            result.problems.push_back("header words do not agree");
        }
        result.expression = std::string(reinterpret_cast<const char*>(&bytes_[22]));
        visit(long_at(4), 1, result);
        for (std::size_t i = 1; i < result.entries.size(); ++i) {
            // Pairs compare by key, then by record number, so equal keys must have rising record
            // numbers and an entry met twice is reported as well.
            if (!(result.entries[i - 1] < result.entries[i])) {
                result.problems.push_back("entries out of order at " + std::to_string(i));
            }
        }
        return result;
    }

  private:
    static constexpr std::uint32_t page_size = 1024;

    std::uint32_t word(std::size_t at) const {
        return bytes_[at] | std::uint32_t(bytes_[at + 1]) << 8;
    }
    std::uint32_t long_at(std::size_t at) const { return word(at) | word(at + 2) << 16; }

    void visit(std::uint32_t page, int depth, NtxWalk& result) {
        if (page == 0) {
            return;
        }
        // Pointers are byte offsets of whole pages, and the first page is the header, never a
        // node.
        if (page % page_size != 0 || page + page_size > bytes_.size() || page < page_size) {
            result.problems.push_back("page pointer out of range: " + std::to_string(page));
            return;
        }
        // Marked before going down, so a pointer back to an ancestor is reported and does not
        // recurse forever.
        if (!visited_.insert(page).second) {
            result.problems.push_back("page visited twice: " + std::to_string(page));
            return;
        }
        result.depth = std::max(result.depth, depth);
        const std::uint32_t count = word(page);
        if (count > max_items_) {
            result.problems.push_back("page holds too many keys: " + std::to_string(page));
            return;
        }
        // One item more than there are keys: the last has just a child pointer, for the keys above
        // all others on the page.
        for (std::uint32_t position = 0; position <= count; ++position) {
            const std::uint32_t item = word(page + 2 + 2 * position);
            if (item + key_length_ + 8 > page_size) {
                result.problems.push_back("item outside its page: " + std::to_string(page));
                return;
            }
            // The child holds smaller keys, so it is walked before the item's own key is added.
            visit(long_at(page + item), depth + 1, result);
            if (position < count) {
                const auto* key = reinterpret_cast<const char*>(&bytes_[page + item + 8]);
                result.entries.emplace_back(std::string(key, key_length_),
                                            long_at(page + item + 4));
            }
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t key_length_ = 0;
    std::uint32_t max_items_ = 0;
    std::set<std::uint32_t> visited_;
};

} // namespace database_test
