#pragma once
// The symbol table: function names, upper case with 10 significant characters, bound to
// functions. A library binding takes precedence over a run-time built-in of the same name, as a
// library linked before the run time's own does.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class CallContext;
using Function = std::function<void(CallContext&)>;

enum class Binding { builtin, library };

// What the function reference says of a function: its arguments as a script writes them and
// what it does and gives back.
struct Synopsis {
    std::string arguments;
    std::string summary;
};

// A bound name. The entry stays where it is for the table's life, so that compiled code keeps a
// pointer to it; a function bound again replaces `function`, and the replaced one is kept, so
// that a function that binds its own name again while it runs goes on running.
struct SymbolEntry {
    std::shared_ptr<const Function> function;
    Binding binding;
    std::string family;
    Synopsis synopsis;
};

class SymbolTable {
  public:
    static constexpr std::size_t significant_characters = 10;

    // The name as the table keeps it: upper case, cut to the significant characters.
    static std::string symbol_name(std::string_view name);

    // `family` names who binds it, for the report of a clash. A later built-in replaces an
    // earlier one and never a library function; a name the library has bound already is a clash
    // between two of its families (or within one) and throws InternalError naming both.
    void bind(std::string_view name, Function function, Binding binding = Binding::library,
              std::string_view family = "library", Synopsis synopsis = {});
    // Null when nothing is bound to the name.
    const Function* lookup(std::string_view name) const;
    // Null when nothing is bound to the name.
    const SymbolEntry* entry(std::string_view name) const;
    // The names bound as `binding`, in alphabetical order (a built-in that a library function
    // hides is not among them).
    std::vector<std::string> names(Binding binding) const;
    // Who bound the name (empty when nothing is bound to it).
    std::string family_of(std::string_view name) const;
    // What the binding says of the function (empty when it says nothing or nothing is bound).
    Synopsis synopsis_of(std::string_view name) const;

  private:
    std::map<std::string, SymbolEntry> entries_;
    std::vector<std::shared_ptr<const Function>> replaced_;
};

} // namespace runtime
