// The library's function tables in the run time's symbol table: every family's names bind
// without meeting another's.
#include "library_fixture.hpp"
#include "menulib/host/function_table.hpp"

#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::LibraryOnMachine;

TEST(FunctionTables, EveryTableOfTheLibraryBindsWithoutAClash) {
    LibraryOnMachine library;
    runtime::SymbolTable symbols;
    EXPECT_NO_THROW(library.library.bind(symbols));
    EXPECT_NE(symbols.lookup("SETMODE"), nullptr);
}

} // namespace
} // namespace menulib
