#include "runtime/runtime.hpp"

namespace runtime {

void Runtime::bind_builtins() {}

} // namespace runtime
