#pragma once
// The I/O port space. The PC's ISA devices decode ten address bits; a port with nothing behind
// it reads FFh and ignores writes.
#include <array>
#include <cstdint>
#include <optional>

namespace pc {

class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual std::uint8_t read_port(std::uint16_t port) = 0;
    virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
    // The first cycle at which a read of the port may give another value than a read now, for
    // a port that changes with time alone; nullopt where the device promises nothing.
    virtual std::optional<std::uint64_t> steady_before(std::uint16_t port) {
        (void)port;
        return std::nullopt;
    }
};

class PortBus {
  public:
    static constexpr std::uint16_t decoded_ports = 0x400;
    static constexpr std::uint8_t open_bus = 0xFF;

    void attach(std::uint16_t port, IoDevice& device) {
        devices_[port % decoded_ports] = &device;
        steady_[port % decoded_ports] = false;
    }
    // A port whose value holds for stretches of time (the display status), which a program's
    // wait may poll: only such a port's reads are watched for a wait to pass over.
    void attach_steady(std::uint16_t port, IoDevice& device) {
        attach(port, device);
        steady_[port % decoded_ports] = true;
    }
    bool may_hold_steady(std::uint16_t port) const { return steady_[port % decoded_ports]; }
    void attach_range(std::uint16_t first, std::uint16_t last, IoDevice& device) {
        for (std::uint32_t port = first; port <= last; ++port) {
            attach(std::uint16_t(port), device);
        }
    }
    void detach(std::uint16_t port) {
        devices_[port % decoded_ports] = nullptr;
        steady_[port % decoded_ports] = false;
    }

    std::uint8_t read(std::uint16_t port) {
        IoDevice* device = devices_[port % decoded_ports];
        return device != nullptr ? device->read_port(port) : open_bus;
    }
    std::optional<std::uint64_t> steady_before(std::uint16_t port) {
        IoDevice* device = devices_[port % decoded_ports];
        return device != nullptr ? device->steady_before(port) : std::nullopt;
    }
    void write(std::uint16_t port, std::uint8_t value) {
        if (IoDevice* device = devices_[port % decoded_ports]) {
            device->write_port(port, value);
        }
    }

  private:
    std::array<IoDevice*, decoded_ports> devices_{};
    std::array<bool, decoded_ports> steady_{};
};

} // namespace pc
