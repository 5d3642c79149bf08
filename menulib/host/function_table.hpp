#pragma once
// How the library's functions meet the run time. Each function family lists its functions by
// name in a table of member functions; the library binds every table into the run time's symbol
// table, where a library binding takes precedence over a built-in of the run time. A function
// takes no native arguments: it reads its arguments and leaves its result through the
// CallContext (the extend interface), and one that leaves none returns NIL.
#include "runtime/extend.hpp"
#include "runtime/symbol_table.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace menulib::host {

// The run time keeps 10 significant characters of a name: longer names would meet.
inline constexpr std::size_t longest_name = runtime::SymbolTable::significant_characters;

// With its argument list as a script writes it ("nHandle, [nMax]"; empty for none) and a line
// that says what it does and gives back, for the function reference.
template <typename Family> struct NamedFunction {
    std::string_view name;
    void (Family::*function)(runtime::CallContext& call);
    std::string_view arguments;
    std::string_view summary;
};

constexpr bool is_library_name(std::string_view name) {
    const auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    return !name.empty() && name.size() <= longest_name && std::ranges::all_of(name, allowed);
}

template <typename Family, std::size_t count>
constexpr bool all_library_names(const std::array<NamedFunction<Family>, count>& table) {
    return std::ranges::all_of(
        table, [](const NamedFunction<Family>& entry) { return is_library_name(entry.name); });
}

// `family_name` names the family in the report of a name that two families bind.
template <typename Family, std::size_t count>
void bind_functions(runtime::SymbolTable& symbols, std::string_view family_name, Family& family,
                    const std::array<NamedFunction<Family>, count>& table) {
    for (const NamedFunction<Family>& entry : table) {
        symbols.bind(
            entry.name,
            [&family, function = entry.function](runtime::CallContext& call) {
                (family.*function)(call);
            },
            runtime::Binding::library, family_name,
            runtime::Synopsis{std::string(entry.arguments), std::string(entry.summary)});
    }
}

// Optional arguments are tested with the count before they are read.
inline int argument_count(const runtime::CallContext& call) {
    return call._parinfo(0);
}

} // namespace menulib::host
