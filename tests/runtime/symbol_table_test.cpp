// The symbol table: names of ten significant characters, library before run time.
#include "runtime_fixture.hpp"

namespace runtime_test {
namespace {

// Tells bindings apart by what they return: each function made here gives a fixed text, and call
// looks a name up, runs what it finds and hands back that text. Most tests use a table of their
// own, separate from the run time's, and the last goes through the library and a script instead.
// The function keeps its own copy of the text, so it outlives the call that made it.
runtime::Function returning(std::string text) {
    return [text](runtime::CallContext& call) { call.set_result(runtime::Value::character(text)); };
}

std::string call(const runtime::SymbolTable& symbols, std::string_view name,
                 runtime::Runtime& runtime) {
    const runtime::Function* function = symbols.lookup(name);
    if (function == nullptr) {
        // A missing name becomes a text too, so tests compare it like any other result.
        return "unbound";
    }
    // Calling needs a run time for the context, but these functions take no arguments and the run
    // time need not be started.
    runtime::CallContext context(runtime, {});
    (*function)(context);
    return context.result().as_character();
}

class SymbolTable : public RuntimeFixture {
  protected:
    runtime::SymbolTable symbols;
};

TEST_F(SymbolTable, ALibraryFunctionTakesPrecedenceInEitherOrder) {
    symbols.bind("LEFT", returning("run time"), runtime::Binding::builtin);
    symbols.bind("LEFT", returning("library"), runtime::Binding::library);
    symbols.bind("right", returning("library"), runtime::Binding::library);
    // The built-in bound after the library's function is neither taken nor refused. Two library
    // bindings of one name are an error, as the next test shows.
    symbols.bind("RIGHT", returning("run time"), runtime::Binding::builtin);
    EXPECT_EQ(call(symbols, "LEFT", runtime), "library");
    EXPECT_EQ(call(symbols, "RIGHT", runtime), "library");
}

TEST_F(SymbolTable, ANameTheLibraryBindsTwiceIsRefusedWithBothFamilies) {
    symbols.bind("flavantgrd", returning("font"), runtime::Binding::library, "the fonts");
    try {
        // The same symbol: ten significant characters, upper case.
        symbols.bind("FLAVANTGRDX", returning("mouse"), runtime::Binding::library, "the mouse");
        ADD_FAILURE() << "the second binding was taken";
    } catch (const runtime::InternalError& error) {
        EXPECT_EQ(error.message, "FLAVANTGRD bound twice: by the fonts and by the mouse");
    }
    // The refused binding leaves the first one in place.
    EXPECT_EQ(call(symbols, "FLAVANTGRD", runtime), "font");
}

TEST_F(SymbolTable, NamesAreUpperCaseWithTenSignificantCharacters) {
    symbols.bind("flavantgrd", returning("font"));
    EXPECT_EQ(call(symbols, "FLAVANTGRD", runtime), "font");
    EXPECT_EQ(call(symbols, "FlAvAnTgRdXYZ", runtime), "font");
    // Nine characters are a different name: a shorter name does not match as a prefix.
    EXPECT_EQ(call(symbols, "FLAVANTGR", runtime), "unbound");
    EXPECT_EQ(runtime::SymbolTable::symbol_name("_isbutton"), "_ISBUTTON");
}

TEST_F(SymbolTable, TheLibrarysLeftReplacesTheRunTimesInScripts) {
    library.functions.emplace_back("LEFT", returning("library LEFT"));
    // Start-up does the binding, so the function has to be in the library's list before it.
    start();
    EXPECT_EQ(shown("LEFT('abc', 1)"), "library LEFT");
    EXPECT_EQ(shown("SUBSTR('abc', 1, 1)"), "a"); // the run time's own stay
}

} // namespace
} // namespace runtime_test
