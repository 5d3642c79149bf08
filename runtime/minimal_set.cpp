// SET(n [, value]): the setting's value, and a new one kept. A store of its own until the
// run time's settings store binds the full SET in its place.
#include "runtime/extend.hpp"
#include "runtime/language_builtins.hpp"

#include <map>
#include <memory>

namespace runtime {

void bind_minimal_set(SymbolTable& symbols) {
    auto settings = std::make_shared<std::map<int, Value>>();
    symbols.bind(
        "SET",
        [settings](CallContext& call) {
            const int number = call._parni(1);
            call.set_result((*settings)[number]);
            if (call.argument_count() >= 2) {
                (*settings)[number] = call.argument(2);
            }
        },
        Binding::builtin, "the run time");
}

} // namespace runtime
