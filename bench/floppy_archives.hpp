#pragma once
// Module archives of the size of a floppy's contents, for the unpacking and installation
// benchmarks: self-extractors (a DOS stub and a deflated ZIP) of data that compress well,
// hardly at all, or half and half, the same bytes on every run.
#include "tools/self_extractor.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Free bytes on a freshly formatted 1.44 MB diskette: 2,847 clusters of 512 bytes.
inline constexpr std::size_t floppy_bytes = 1'457'664;

enum class Contents {
    text,   // database-like records: deflate makes them several times smaller
    random, // nothing to compress
    mixed,  // blocks of both in turn, as program files are
};

namespace detail {

// SplitMix64: a fixed sequence, so that every run unpacks the same bytes.
class Sequence {
  public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

  private:
    std::uint64_t state_;
};

inline void append_text(std::string& data, std::size_t size, Sequence& sequence) {
    static constexpr const char* words[] = {
        "WIDGET", "BOLT",  "HINGE", "BRACKET", "WASHER", "GASKET", "SPRING", "VALVE",
        "BLUE",   "GREEN", "STEEL", "BRASS",   "SMALL",  "LARGE",  "BOXED",  "LOOSE",
    };
    constexpr std::size_t word_count = sizeof words / sizeof *words;
    char line[96];
    while (data.size() < size) {
        const std::uint64_t r = sequence.next();
        std::snprintf(line, sizeof line, "%06u %-8s %-8s %-8s %5u %7u.%02u\r\n",
                      unsigned(r % 1000000), words[(r >> 20) % word_count],
                      words[(r >> 24) % word_count], words[(r >> 28) % word_count],
                      unsigned((r >> 32) % 10000), unsigned((r >> 40) % 10000),
                      unsigned((r >> 56) % 100));
        data.append(line);
    }
    data.resize(size);
}

inline void append_random(std::string& data, std::size_t size, Sequence& sequence) {
    while (data.size() < size) {
        const std::uint64_t r = sequence.next();
        for (int byte = 0; byte < 8 && data.size() < size; ++byte) {
            data.push_back(char(std::uint8_t(r >> (8 * byte))));
        }
    }
}

inline std::string member_data(Contents contents, std::size_t size, std::uint64_t seed) {
    constexpr std::size_t mixed_block = 4096;
    Sequence sequence(seed);
    std::string data;
    data.reserve(size);
    switch (contents) {
    case Contents::text: append_text(data, size, sequence); break;
    case Contents::random: append_random(data, size, sequence); break;
    case Contents::mixed:
        for (bool text = true; data.size() < size; text = !text) {
            const std::size_t end = std::min(size, data.size() + mixed_block);
            text ? append_text(data, end, sequence) : append_random(data, end, sequence);
        }
        break;
    }
    return data;
}

inline std::vector<tools::ArchiveMember> members(Contents contents, std::size_t count,
                                                 std::size_t last_size, std::uint64_t seed,
                                                 const std::string& prefix) {
    constexpr std::size_t member_size = 64 * 1024;
    std::vector<tools::ArchiveMember> list;
    for (std::size_t i = 0; i <= count; ++i) {
        const std::size_t size = i < count ? member_size : last_size;
        if (size == 0) {
            break;
        }
        char number[8];
        std::snprintf(number, sizeof number, "%03zu", i + 1);
        list.push_back({prefix + number + ".DAT", member_data(contents, size, seed * 1000 + i)});
    }
    return list;
}

} // namespace detail

// A self-extractor of 64 KiB members of that kind of data, as close to `archive_bytes` as a
// few tries get it without going over (within a few per cent). `seed` tells archives' data
// apart; the members are named PREFIX001.DAT, PREFIX002.DAT... (a prefix of up to 5 letters).
inline std::vector<std::uint8_t> archive_of_size(Contents contents, std::size_t archive_bytes,
                                                 std::uint64_t seed,
                                                 const std::string& prefix = "FILE") {
    constexpr std::size_t member_size = 64 * 1024;
    constexpr std::size_t probe_members = 4;
    constexpr std::time_t date = 760'000'000; // 1994
    const auto build = [&](std::size_t count, std::size_t last_size) {
        return tools::build_self_extractor(
            detail::members(contents, count, last_size, seed, prefix), date);
    };
    const double packed_per_member = double(build(probe_members, 0).size()) / probe_members;
    std::size_t count = std::size_t(double(archive_bytes) / packed_per_member);
    std::vector<std::uint8_t> archive = build(count, 0);
    while (archive.size() > archive_bytes && count > 0) {
        archive = build(--count, 0);
    }
    // A last, shorter member takes up most of the room left.
    const double room = double(archive_bytes - archive.size());
    const auto last_size = std::size_t(0.95 * room / packed_per_member * member_size);
    if (last_size > 0) {
        std::vector<std::uint8_t> fuller = build(count, std::min(last_size, member_size));
        if (fuller.size() <= archive_bytes) {
            archive = std::move(fuller);
        }
    }
    return archive;
}

} // namespace bench
