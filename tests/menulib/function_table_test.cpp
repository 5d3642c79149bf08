// The library's function tables in the run time's symbol table: every family's names bind
// without meeting another's, each with what it does.
#include "library_fixture.hpp"
#include "menulib/host/function_table.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::LibraryOnMachine;

TEST(FunctionTables, EveryTableOfTheLibraryBindsWithoutAClash) {
    LibraryOnMachine library;
    // A new table, apart from the runtime's own, so that only names within the library can clash.
    runtime::SymbolTable symbols;
    EXPECT_NO_THROW(library.library.bind(symbols));
    EXPECT_NE(symbols.lookup("SETMODE"), nullptr);
}

// The function reference (docs/functions.md) says of each what it does.
TEST(FunctionTables, EveryFunctionOfTheLibrarySaysWhatItDoes) {
    LibraryOnMachine library;
    runtime::SymbolTable symbols;
    library.library.bind(symbols);
    for (const std::string& name : symbols.names(runtime::Binding::library)) {
        EXPECT_FALSE(symbols.synopsis_of(name).summary.empty()) << name;
    }
    EXPECT_EQ(symbols.synopsis_of("FOPEN").arguments, "cFile, [nMode]");
}

} // namespace
} // namespace menulib
