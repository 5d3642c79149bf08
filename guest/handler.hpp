#pragma once
// A routine written in C++ that the processor calls through a stub: any callable taking the
// registers, kept by value. Every service call goes through one, so calling it is a single
// indirect call to a thunk with the callable inline in the thunk: small callables (a lambda
// capturing an object or two) live inside the handler, larger ones on the heap.
#include "guest/registers.hpp"

#include <concepts>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace guest {

class Handler {
  public:
    Handler() = default;
    Handler(std::nullptr_t) {}
    template <typename Callable>
    requires(!std::same_as<std::remove_cvref_t<Callable>, Handler> &&
             std::invocable<std::remove_cvref_t<Callable>&, Registers&>)
        Handler(Callable&& callable) {
        using Stored = std::remove_cvref_t<Callable>;
        if constexpr (fits_inside<Stored>) {
            ::new (static_cast<void*>(storage_)) Stored(std::forward<Callable>(callable));
            call_ = [](void* storage, Registers& registers) {
                (*std::launder(static_cast<Stored*>(storage)))(registers);
            };
        } else {
            ::new (static_cast<void*>(storage_))
                Stored*(new Stored(std::forward<Callable>(callable)));
            call_ = [](void* storage, Registers& registers) {
                (**std::launder(static_cast<Stored**>(storage)))(registers);
            };
            destroy_ = &destroy<Stored>;
        }
    }
    Handler(Handler&& other) noexcept { take(other); }
    Handler& operator=(Handler&& other) noexcept {
        if (this != &other) {
            reset();
            take(other);
        }
        return *this;
    }
    Handler& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    Handler(const Handler&) = delete;
    Handler& operator=(const Handler&) = delete;
    ~Handler() { reset(); }

    explicit operator bool() const { return call_ != nullptr; }
    // Only for a handler that holds a callable.
    void operator()(Registers& registers) { call_(storage_, registers); }

  private:
    static constexpr std::size_t storage_size = 3 * sizeof(void*);

    // Only what can be moved as bytes lives inside, as in std::function: a handler may be
    // retired while it runs, and moving it then must leave the bytes it runs on untouched.
    template <typename Stored>
    static constexpr bool fits_inside =
        sizeof(Stored) <= storage_size &&
        alignof(Stored) <= alignof(std::max_align_t) && std::is_trivially_copyable_v<Stored>;

    // For a callable on the heap; one inside needs nothing.
    template <typename Stored> static void destroy(void* storage) noexcept {
        delete *std::launder(static_cast<Stored**>(storage));
    }

    void take(Handler& other) noexcept {
        std::memcpy(storage_, other.storage_, storage_size);
        call_ = std::exchange(other.call_, nullptr);
        destroy_ = std::exchange(other.destroy_, nullptr);
    }
    void reset() noexcept {
        if (destroy_) {
            destroy_(storage_);
        }
        call_ = nullptr;
        destroy_ = nullptr;
    }

    void (*call_)(void*, Registers&) = nullptr;
    void (*destroy_)(void*) noexcept = nullptr;
    alignas(std::max_align_t) std::byte storage_[storage_size]{};
};

} // namespace guest
