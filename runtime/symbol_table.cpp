#include "runtime/symbol_table.hpp"

#include "runtime/allocator.hpp"

#include <cctype>

namespace runtime {

std::string SymbolTable::symbol_name(std::string_view name) {
    std::string symbol(name.substr(0, significant_characters));
    for (char& letter : symbol) {
        letter = char(std::toupper(static_cast<unsigned char>(letter)));
    }
    return symbol;
}

void SymbolTable::bind(std::string_view name, Function function, Binding binding,
                       std::string_view family) {
    const std::string symbol = symbol_name(name);
    const auto found = entries_.find(symbol);
    if (found != entries_.end() && found->second.binding == Binding::library) {
        if (binding == Binding::builtin) {
            return;
        }
        throw InternalError{symbol + " bound twice: by " + found->second.family + " and by " +
                            std::string(family)};
    }
    auto bound = std::make_shared<const Function>(std::move(function));
    if (found == entries_.end()) {
        entries_.emplace(symbol, SymbolEntry{std::move(bound), binding, std::string(family)});
        return;
    }
    replaced_.push_back(std::move(found->second.function));
    found->second = SymbolEntry{std::move(bound), binding, std::string(family)};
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

} // namespace runtime
