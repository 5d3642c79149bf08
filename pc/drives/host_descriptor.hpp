#pragma once
// A host file descriptor that closes itself, or one lent by its owner that it leaves open.
#include <unistd.h>
#include <utility>

namespace pc::drives {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int descriptor) : descriptor_(descriptor), owned_(true) {}
    static Descriptor lent(int descriptor) {
        Descriptor borrowed(descriptor);
        borrowed.owned_ = false;
        return borrowed;
    }
    Descriptor(Descriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)), owned_(other.owned_) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close_owned();
            descriptor_ = std::exchange(other.descriptor_, -1);
            owned_ = other.owned_;
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close_owned(); }

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }
    // Hands the descriptor over; it is no longer closed here.
    int release() { return std::exchange(descriptor_, -1); }

  private:
    void close_owned() {
        if (owned_ && descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }

    int descriptor_ = -1;
    bool owned_ = false;
};

} // namespace pc::drives
