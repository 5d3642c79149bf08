#include "frontend/sound/shared_library.hpp"

#include <dlfcn.h>

namespace frontend {

std::optional<SharedLibrary> SharedLibrary::open(const char* soname) {
    // Its own symbols stay its own; functions are bound when first called. Once loaded it stays
    // for the rest of the run: libraries keep caches in their globals (ALSA its configuration
    // tree, SDL its hints), and their backends' threads and exit handlers may outlive a close.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        return std::nullopt;
    }
    return SharedLibrary(handle);
}

void SharedLibrary::Close::operator()(void* handle) const {
    dlclose(handle);
}

void* SharedLibrary::symbol(const char* name) const {
    return dlsym(handle_.get(), name);
}

} // namespace frontend
