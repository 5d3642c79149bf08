#pragma once
// The I/O port space. The PC's ISA devices decode ten address bits; a port with nothing behind
// it reads FFh and ignores writes.
#include <array>
#include <cstdint>

namespace pc {

// A read of a port that changes with time alone, and the first cycle at which a read of it may
// give another value; 0 where the device promises nothing. Both come back in registers.
struct SteadyRead {
    std::uint8_t value;
    std::uint64_t steady_before;
};

class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual std::uint8_t read_port(std::uint16_t port) = 0;
    virtual void write_port(std::uint16_t port, std::uint8_t value) = 0;
    // A read of a port attached as steady: one call gives the value and how long it holds.
    virtual SteadyRead read_steady(std::uint16_t port) { return {read_port(port), 0}; }
};

class PortBus {
  public:
    static constexpr std::uint16_t decoded_ports = 0x400;
    static constexpr std::uint8_t open_bus = 0xFF;

    // What answers at a port: one load finds the device and whether its reads are watched.
    struct Attachment {
        IoDevice* device = nullptr;
        // A port whose value holds for stretches of time (the display status), which a
        // program's wait may poll: only such a port's reads are watched for a wait to pass over.
        bool steady = false;
    };

    void attach(std::uint16_t port, IoDevice& device) {
        attachments_[port % decoded_ports] = Attachment{&device, false};
    }
    void attach_steady(std::uint16_t port, IoDevice& device) {
        attachments_[port % decoded_ports] = Attachment{&device, true};
    }
    void attach_range(std::uint16_t first, std::uint16_t last, IoDevice& device) {
        for (std::uint32_t port = first; port <= last; ++port) {
            attach(std::uint16_t(port), device);
        }
    }
    void detach(std::uint16_t port) { attachments_[port % decoded_ports] = Attachment{}; }

    const Attachment& attachment(std::uint16_t port) const {
        return attachments_[port % decoded_ports];
    }
    std::uint8_t read(std::uint16_t port) {
        IoDevice* device = attachment(port).device;
        return device != nullptr ? device->read_port(port) : open_bus;
    }
    void write(std::uint16_t port, std::uint8_t value) {
        if (IoDevice* device = attachment(port).device) {
            device->write_port(port, value);
        }
    }

  private:
    std::array<Attachment, decoded_ports> attachments_{};
};

} // namespace pc
