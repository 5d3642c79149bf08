#pragma once
// The 8259A programmable interrupt controller pair, as far as the BIOS and programs see it: a
// request latch per line, the mask register at port 21h, priority by line number. A line that
// requests again before its first request was taken is not counted twice, as on the real chip.
#include <cstdint>
#include <functional>

namespace pc {

namespace irq {
inline constexpr std::uint8_t timer = 0;
inline constexpr std::uint8_t keyboard = 1;
inline constexpr std::uint8_t mouse = 12;
} // namespace irq

namespace pic_port {
inline constexpr std::uint16_t master_command = 0x20;
inline constexpr std::uint16_t master_mask = 0x21;
inline constexpr std::uint16_t slave_command = 0xA0;
inline constexpr std::uint16_t slave_mask = 0xA1;
} // namespace pic_port

class InterruptController {
  public:
    void raise(std::uint8_t line) {
        requests_ = std::uint16_t(requests_ | (1u << line));
        if (listener_) {
            listener_();
        }
    }
    bool has_pending() const { return (requests_ & ~mask_) != 0; }
    // Also the masked ones, which an unmasking makes pending.
    bool has_requests() const { return requests_ != 0; }
    // Takes the highest-priority unmasked request and gives its interrupt number.
    std::uint8_t acknowledge() {
        const std::uint16_t ready = requests_ & ~mask_;
        std::uint8_t line = 0;
        while ((ready & (1u << line)) == 0) {
            ++line;
        }
        requests_ = std::uint16_t(requests_ & ~(1u << line));
        return line < 8 ? std::uint8_t(0x08 + line) : std::uint8_t(0x70 + line - 8);
    }
    std::uint8_t master_mask() const { return std::uint8_t(mask_); }
    std::uint8_t slave_mask() const { return std::uint8_t(mask_ >> 8); }
    void set_master_mask(std::uint8_t mask) { mask_ = std::uint16_t((mask_ & 0xFF00) | mask); }
    void on_request(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    std::uint16_t requests_ = 0;
    std::uint16_t mask_ = 0;
    std::function<void()> listener_;
};

} // namespace pc
