#include "runtime/builtin_families.hpp"
namespace runtime {
void bind_file_builtins(SymbolTable&) {}
} // namespace runtime
