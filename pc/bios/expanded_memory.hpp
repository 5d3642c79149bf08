#pragma once
// An expanded memory manager (LIM EMS 4.0) as far as programs look for one: a character device
// driver named "EMMXXXX0", resident at segment 88h, with INT 67h pointing into that segment, so
// that the usual test (the 8 bytes at offset 0Ah of the vector's segment) finds it. It answers
// the status, page frame, page count and version functions; no pages are ever allocated, so
// every page is free. (LIM EMS 4.0.)
#include "pc/board/board.hpp"

namespace pc {

inline constexpr std::uint8_t expanded_memory_interrupt = 0x67;

namespace expanded_memory_service {
inline constexpr std::uint8_t status = 0x40;
inline constexpr std::uint8_t page_frame = 0x41;
inline constexpr std::uint8_t page_counts = 0x42;
inline constexpr std::uint8_t version = 0x46;
} // namespace expanded_memory_service

namespace expanded_memory_status {
inline constexpr std::uint8_t ok = 0x00;
inline constexpr std::uint8_t unknown_function = 0x84;
} // namespace expanded_memory_status

class ExpandedMemory {
  public:
    // The 64 KB window in which the manager maps its pages.
    static constexpr std::uint16_t page_frame_segment = 0xE000;
    // Version 4.0, as BCD in AL.
    static constexpr std::uint8_t version_4_0 = 0x40;

    explicit ExpandedMemory(Board& board);

  private:
    void write_device_header();
    void service(Registers& registers);
    void status(Registers& registers);
    void page_frame(Registers& registers);
    void page_counts(Registers& registers);
    void version(Registers& registers);

    Board& board_;
};

} // namespace pc
