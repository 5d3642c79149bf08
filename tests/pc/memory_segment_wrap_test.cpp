// Words and doublewords at segment:offset wrap within the segment as on the 8086: a word at
// offset FFFFh has its high byte at offset 0 of the same segment, just as block copies follow
// the offset; at the top of memory addresses wrap at 1 MiB (A20 closed).
#include "core_board.hpp"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace pc::testing {
namespace {

constexpr std::uint32_t doubleword = 0x12345678;
constexpr std::array<std::uint8_t, 4> doubleword_bytes{0x78, 0x56, 0x34, 0x12};

struct WrapCase {
    FarPtr at;
    std::array<std::uint32_t, 4> linear; // where the doubleword's bytes go, low byte first
};

class MemorySegmentWrap : public ::testing::TestWithParam<WrapCase> {
  protected:
    CoreBoard core{MachineConfig{}, ProcessorClass::i8086, 4'772'727};
    Memory& memory = core.memory;
    std::vector<std::uint8_t> before;

    void SetUp() override {
        for (std::uint32_t linear = 0; linear < Memory::size; ++linear) {
            before.push_back(memory.read8(linear));
        }
    }
    // The addresses of every byte that changed.
    std::vector<std::uint32_t> written() const {
        std::vector<std::uint32_t> addresses;
        for (std::uint32_t linear = 0; linear < Memory::size; ++linear) {
            if (memory.read8(linear) != before[linear]) {
                addresses.push_back(linear);
            }
        }
        return addresses;
    }
};

TEST_P(MemorySegmentWrap, ADoublewordGoesWhereItsBytesWouldGoOneByOne) {
    const WrapCase& wrap = GetParam();
    memory.write32(wrap.at, doubleword);
    std::vector<std::uint32_t> expected(wrap.linear.begin(), wrap.linear.end());
    std::ranges::sort(expected);
    EXPECT_EQ(written(), expected);
    for (std::size_t i = 0; i < wrap.linear.size(); ++i) {
        EXPECT_EQ(memory.read8(wrap.linear[i]), doubleword_bytes[i]) << i;
    }
    EXPECT_EQ(memory.read32(wrap.at), doubleword);
    EXPECT_EQ(memory.read16(wrap.at), 0x5678);
    EXPECT_EQ(memory.read_far(wrap.at), FarPtr::unpack(doubleword));
    EXPECT_EQ(core.cpu.peek16(wrap.at.segment, wrap.at.offset), 0x5678);
    std::array<std::uint8_t, 4> block{};
    memory.read_block(wrap.at, block);
    EXPECT_EQ(block, doubleword_bytes);
}

TEST_P(MemorySegmentWrap, AWordWrittenThroughTheProcessorWrapsTheSameWay) {
    const WrapCase& wrap = GetParam();
    core.cpu.poke16(wrap.at.segment, wrap.at.offset, 0x5678);
    EXPECT_EQ(memory.read8(wrap.linear[0]), 0x78);
    EXPECT_EQ(memory.read8(wrap.linear[1]), 0x56);
    EXPECT_EQ(written().size(), 2u);
}

// A run handed out in place is one that no copy would wrap; a move leaves what a copy through a
// buffer would, overlapping either way or across the top of memory.
TEST(MemoryBlocks, ARunWrapsNowhereAndAMoveIsACopyThroughABuffer) {
    CoreBoard core{MachineConfig{}, ProcessorClass::i8086, 4'772'727};
    Memory& memory = core.memory;
    EXPECT_EQ(memory.run_at({0x2000, 0x1000}, 4).size(), 4u);
    EXPECT_EQ(memory.run_at({0x2000, 0xFFFC}, 4).size(), 4u);
    EXPECT_TRUE(memory.run_at({0x2000, 0xFFFE}, 4).empty());
    EXPECT_TRUE(memory.run_at({0xFFFF, 0x000E}, 4).empty());

    struct Move {
        std::uint32_t from, to, count;
    };
    const Move moves[] = {{0x1000, 0x2000, 16}, {0x1000, 0x1004, 16}, {0x1004, 0x1000, 16},
                          {0xFFFF8, 0x10, 16},  {0x10, 0xFFFF8, 16},  {0xFFFF8, 0xFFFFC, 16}};
    for (const Move& move : moves) {
        SCOPED_TRACE(::testing::Message() << std::hex << move.from << " to " << move.to);
        for (std::uint32_t i = 0; i < 32; ++i) {
            memory.write8(move.from - 8 + i, std::uint8_t(0x40 + i));
            memory.write8(move.to - 8 + i, std::uint8_t(0x80 + i));
        }
        std::vector<std::uint8_t> copied(move.count);
        for (std::uint32_t i = 0; i < move.count; ++i) {
            copied[i] = memory.read8(move.from + i);
        }
        memory.move_block(move.from, move.to, move.count);
        for (std::uint32_t i = 0; i < move.count; ++i) {
            EXPECT_EQ(memory.read8(move.to + i), copied[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, MemorySegmentWrap,
    ::testing::Values(WrapCase{{0x2000, 0x1000}, {0x21000, 0x21001, 0x21002, 0x21003}},
                      WrapCase{{0x2000, 0xFFFD}, {0x2FFFD, 0x2FFFE, 0x2FFFF, 0x20000}},
                      WrapCase{{0x2000, 0xFFFE}, {0x2FFFE, 0x2FFFF, 0x20000, 0x20001}},
                      WrapCase{{0x2000, 0xFFFF}, {0x2FFFF, 0x20000, 0x20001, 0x20002}},
                      WrapCase{{0xFFFF, 0x000E}, {0xFFFFE, 0xFFFFF, 0x00000, 0x00001}}));

} // namespace
} // namespace pc::testing
