/*
 * Maps function names to functions, with one entry for each distinct shortened name. Each method
 * that takes a name passes it through symbol_name first, so long names that agree in their first
 * ten characters, in whatever case, meet in the same entry. bind is the one method that changes
 * the table; the others only read it, and asking for an unbound name adds nothing.
 */
#include "runtime/symbol_table.hpp"

#include "runtime/allocator.hpp"
#include "runtime/value.hpp"

namespace runtime {

std::string SymbolTable::symbol_name(std::string_view name) {
    // A shorter name is kept whole, and replicate_all becomes REPLICATE_.
    return upper_case(std::string(name.substr(0, significant_characters)));
}

void SymbolTable::bind(std::string_view name, Function function, Binding binding,
                       std::string_view family, Synopsis synopsis) {
    const std::string symbol = symbol_name(name);
    const auto found = entries_.find(symbol);
    // A built-in that arrives after a library function is dropped without an error, so the two
    // kinds may be bound in either order.
    if (found != entries_.end() && found->second.binding == Binding::library) {
        if (binding == Binding::builtin) {
            return;
        }
        throw InternalError{symbol + " bound twice: by " + found->second.family + " and by " +
                            std::string(family)};
    }
    auto bound = std::make_shared<const Function>(std::move(function));
    if (found == entries_.end()) {
        entries_.emplace(symbol, SymbolEntry{std::move(bound), binding, std::string(family), std::move(synopsis)});
        return;
    }
    // This must come before the assignment below, which would otherwise release the table's hold
    // on the old function and could destroy it.
    replaced_.push_back(std::move(found->second.function));
    found->second = SymbolEntry{std::move(bound), binding, std::string(family), std::move(synopsis)};
}

const SymbolEntry* SymbolTable::entry(std::string_view name) const {
    const auto found = entries_.find(symbol_name(name));
    return found == entries_.end() ? nullptr : &found->second;
}

const Function* SymbolTable::lookup(std::string_view name) const {
    const SymbolEntry* found = entry(name);
    return found == nullptr ? nullptr : found->function.get();
}

std::vector<std::string> SymbolTable::names(Binding binding) const {
    std::vector<std::string> bound;
    for (const auto& [name, entry] : entries_) {
        if (entry.binding == binding) {
            bound.push_back(name);
        }
    }
    return bound;
}

std::string SymbolTable::family_of(std::string_view name) const {
    const auto found = entries_.find(symbol_name(name));
    return found == entries_.end() ? std::string() : found->second.family;
}

Synopsis SymbolTable::synopsis_of(std::string_view name) const {
    const auto found = entries_.find(symbol_name(name));
    return found == entries_.end() ? Synopsis{} : found->second.synopsis;
}

} // namespace runtime
