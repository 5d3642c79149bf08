#pragma once
// A host runtime library opened by its soname while the program runs, for what only some runs
// need: what a program links is loaded at every start, and this is not. Once opened, the library
// stays loaded until the program ends.
#include <memory>
#include <optional>

namespace frontend {

class SharedLibrary {
  public:
    // Empty when no library of that name can be loaded.
    static std::optional<SharedLibrary> open(const char* soname);

    // Sets `function` to the library's function of that name; false, and `function` null, when
    // the library has none.
    template <typename Function> bool resolve(const char* name, Function*& function) const {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

  private:
    struct Close {
        void operator()(void* handle) const;
    };
    explicit SharedLibrary(void* handle) : handle_(handle) {}
    void* symbol(const char* name) const;

    std::unique_ptr<void, Close> handle_;
};

} // namespace frontend
