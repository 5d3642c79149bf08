#pragma once
// The symbol table: function names, upper case with 10 significant characters, bound to
// functions. A library binding takes precedence over a run-time built-in of the same name, as a
// library linked before the run time's own does.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace runtime {

class CallContext;
using Function = std::function<void(CallContext&)>;

enum class Binding { builtin, library };

class SymbolTable {
  public:
    static constexpr std::size_t significant_characters = 10;

    // The name as the table keeps it: upper case, cut to the significant characters.
    static std::string symbol_name(std::string_view name);

    // A later binding of the same kind replaces an earlier one; a built-in never replaces a
    // library function.
    void bind(std::string_view name, Function function, Binding binding = Binding::library);
    // Null when nothing is bound to the name.
    const Function* lookup(std::string_view name) const;

  private:
    struct Entry {
        Function function;
        Binding binding;
    };
    std::map<std::string, Entry> entries_;
};

} // namespace runtime
