#pragma once
// The bytes of an open file. A host file is opened once however many DOS handles and system
// file table entries refer to it, so that what one handle writes every other reads at once; it
// keeps a window of the file in memory so that the one-byte reads of a line reader cost no
// system call, and writes go straight through to the host.
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pc::drives {

// What tells one open file from every other on the machine: for a host file, its device and
// inode.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

struct Transfer {
    std::size_t count = 0;
    bool failed = false; // the host refused, for another reason than a full disk
};

class FileBody {
  public:
    virtual ~FileBody() = default;
    virtual std::uint64_t size() const = 0;
    virtual Transfer read(std::uint64_t position, std::span<std::uint8_t> into) = 0;
    // Writes what fits: a full disk gives a short count.
    virtual Transfer write(std::uint64_t position, std::span<const std::uint8_t> from) = 0;
    virtual bool resize(std::uint64_t length) = 0;
    virtual void set_modified(std::time_t when) = 0;
    // Whether writes may reach the file at all.
    virtual bool writable() const = 0;
    // When the file was last changed, where it keeps a time of its own.
    virtual std::optional<std::time_t> modified() const = 0;

    // The `count` bytes from `position` on, when the body holds them all in memory and they lie
    // within the file; empty otherwise. Lets a small read be copied once, straight to where it
    // goes.
    std::span<const std::uint8_t> held(std::uint64_t position, std::size_t count) const {
        if (position < held_start_ || position - held_start_ > held_.size()) {
            return {};
        }
        const auto offset = std::size_t(position - held_start_);
        if (held_.size() - offset < count) {
            return {};
        }
        return held_.subspan(offset, count);
    }

    // Bytes taken from the host so far, as DOS reads sectors off the disk into its buffers; what
    // a later read finds in memory cost no transfer.
    std::uint64_t fetched_bytes() const { return fetched_; }

  protected:
    void hold(std::uint64_t start, std::span<const std::uint8_t> bytes) {
        held_start_ = start;
        held_ = bytes;
    }
    void fetched(std::size_t bytes) { fetched_ += bytes; }

  private:
    std::uint64_t fetched_ = 0;
    std::uint64_t held_start_ = 0;
    std::span<const std::uint8_t> held_;
};

class HostFile final : public FileBody {
  public:
    // A descriptor of a plain file just opened, with what the opener learned of the file then,
    // so that taking it over asks the host nothing again.
    struct Opened {
        int descriptor = -1;
        FileIdentity identity;
        std::uint64_t size = 0;
        bool writable = false;
    };

    static std::shared_ptr<HostFile> adopt(const Opened& opened);
    ~HostFile() override;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    FileIdentity identity() const { return identity_; }

    // Open-file-description locks (F_OFD_SETLK) on the host: other processes and the other
    // descriptors of the file see them, while the locks of one descriptor never clash with each
    // other. An exclusive lock on a descriptor opened for reading alone is taken as a shared one
    // where no other holds the region.
    enum class Lock : std::uint8_t { shared, exclusive };
    bool lock(std::uint64_t start, std::uint64_t length, Lock kind);
    void unlock(std::uint64_t start, std::uint64_t length);
    // Whether another descriptor holds a lock that `kind` would clash with.
    bool locked_elsewhere(std::uint64_t start, std::uint64_t length, Lock kind) const;
    // What another process may have written since: the window forgotten and the length asked
    // again, as a program that locks a region reads afresh.
    void refresh();
    // For a file opened so that other processes may write it while it is open: from now on every
    // read and every length comes from the host, never from the window.
    void read_through() {
        read_through_ = true;
        window_length_ = 0;
        hold_window();
    }

    // Whether the descriptor was opened for writing.
    bool writable() const override { return writable_; }
    std::optional<std::time_t> modified() const override;
    std::uint64_t size() const override { return read_through_ ? host_size() : size_; }
    Transfer read(std::uint64_t position, std::span<std::uint8_t> into) override;
    Transfer write(std::uint64_t position, std::span<const std::uint8_t> from) override;
    bool resize(std::uint64_t length) override;
    void set_modified(std::time_t when) override;

  private:
    HostFile(int descriptor, FileIdentity identity, std::uint64_t size, bool writable);
    // Bytes from the host into `into`, up to the end of the file; nothing when the host refuses.
    std::optional<std::size_t> fetch(std::uint64_t position, std::span<std::uint8_t> into);
    bool fill_window(std::uint64_t position);
    // What read may serve from memory: the window, up to the end of the file.
    void hold_window();
    void patch_window(std::uint64_t position, std::span<const std::uint8_t> bytes);
    std::uint64_t host_size() const;

    int descriptor_;
    FileIdentity identity_;
    std::uint64_t size_;
    bool writable_;
    std::vector<std::uint8_t> window_;
    std::uint64_t window_start_ = 0;
    std::size_t window_length_ = 0;
    bool read_through_ = false;
};

// A file that exists only in the emulation, read-only.
class MemoryFile final : public FileBody {
  public:
    explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) { hold(0, bytes); }
    std::uint64_t size() const override { return bytes_.size(); }
    Transfer read(std::uint64_t position, std::span<std::uint8_t> into) override;
    Transfer write(std::uint64_t, std::span<const std::uint8_t>) override { return {0, true}; }
    bool resize(std::uint64_t) override { return false; }
    void set_modified(std::time_t) override {}
    bool writable() const override { return false; }
    std::optional<std::time_t> modified() const override { return std::nullopt; }

  private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace pc::drives
