// The library's function tables in the run time's symbol table: every family's names bind
// without meeting another's, and a name two families bind is reported with both.
#include "library_fixture.hpp"
#include "menulib/host/function_table.hpp"
#include "runtime/allocator.hpp"

#include <array>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace menulib {
namespace {

using testing_support::LibraryOnMachine;

// Two stand-alone families with empty methods bind the same name, FLRESET, to provoke the clash
// that bind_functions must report as a runtime::InternalError. Beside them, the library's real
// tables are bound together into an empty symbol table, which must succeed.
struct FontFamily {
    void reset(runtime::CallContext&) {}
};
struct MouseFamily {
    void reset(runtime::CallContext&) {}
};

constexpr std::array<host::NamedFunction<FontFamily>, 1> font_table{
    {{"FLRESET", &FontFamily::reset}}};
constexpr std::array<host::NamedFunction<MouseFamily>, 1> mouse_table{
    {{"FLRESET", &MouseFamily::reset}}};

TEST(FunctionTables, EveryTableOfTheLibraryBindsWithoutAClash) {
    LibraryOnMachine library;
    // A new table, apart from the runtime's own, so that only names within the library can clash.
    runtime::SymbolTable symbols;
    EXPECT_NO_THROW(library.library.bind(symbols));
    EXPECT_NE(symbols.lookup("SETMODE"), nullptr);
}

TEST(FunctionTables, ANameTwoFamiliesBindIsReportedWithBoth) {
    runtime::SymbolTable symbols;
    FontFamily fonts;
    MouseFamily mouse;
    // This first binding stands outside the try block: an error here fails the test instead of
    // passing for the expected clash.
    host::bind_functions(symbols, "the font functions", fonts, font_table);
    try {
        host::bind_functions(symbols, "the mouse functions", mouse, mouse_table);
        // Reached only when the second binding throws nothing.
        FAIL() << "the second binding of FLRESET was taken";
    } catch (const runtime::InternalError& error) {
        EXPECT_THAT(error.message, ::testing::HasSubstr("FLRESET"));
        EXPECT_THAT(error.message, ::testing::HasSubstr("the font functions"));
        EXPECT_THAT(error.message, ::testing::HasSubstr("the mouse functions"));
    }
}

} // namespace
} // namespace menulib
