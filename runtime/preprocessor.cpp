/*
 * Turns source text into logical lines by one pass over its physical lines. Each line loses its
 * comments and is then obeyed as a directive, dropped by a condition, or joined to what a
 * semicolon left pending; a finished statement has its defines substituted and is appended to the
 * output. An #include runs the same pass recursively at the point where it stands, so its lines
 * come before the rest of the including file. The table of defines is shared by all files and
 * changes as the pass goes on, so a define affects only the lines after it. Errors are collected
 * and the pass continues.
 */
#include "runtime/preprocessor.hpp"

#include <algorithm>
#include <cctype>

namespace runtime {

namespace {

// An #include that includes itself, or a define that expands itself, stops here.
constexpr int deepest_include = 16;
// Past this depth a name is left as it stands, without an error: with #define A A, the text A
// comes out as A.
constexpr int deepest_expansion = 16;

constexpr std::string_view inkey_header = R"(
#define K_UP 5
#define K_DOWN 24
#define K_LEFT 19
#define K_RIGHT 4
#define K_HOME 1
#define K_END 6
#define K_PGUP 18
#define K_PGDN 3
#define K_CTRL_LEFT 26
#define K_CTRL_RIGHT 2
#define K_CTRL_HOME 29
#define K_CTRL_END 23
#define K_CTRL_PGUP 31
#define K_CTRL_PGDN 30
#define K_CTRL_RET 10
#define K_ENTER 13
#define K_RETURN 13
#define K_SPACE 32
#define K_ESC 27
#define K_INS 22
#define K_DEL 7
#define K_BS 8
#define K_TAB 9
#define K_SH_TAB 271
#define K_CTRL_C 3
#define K_F1 28
#define K_F2 -1
#define K_F3 -2
#define K_F4 -3
#define K_F5 -4
#define K_F6 -5
#define K_F7 -6
#define K_F8 -7
#define K_F9 -8
#define K_F10 -9
#define K_ALT_A 286
#define K_ALT_X 301
)";

// The blank between name and parenthesis makes these plain defines with no parameters. The
// parentheses belong to the body and keep it one operand inside a larger expression.
constexpr std::string_view box_header = R"(
#define B_SINGLE (CHR(218) + CHR(196) + CHR(191) + CHR(179) + CHR(217) + CHR(196) + CHR(192) + CHR(179))
#define B_DOUBLE (CHR(201) + CHR(205) + CHR(187) + CHR(186) + CHR(188) + CHR(205) + CHR(200) + CHR(186))
#define B_SINGLE_DOUBLE (CHR(214) + CHR(196) + CHR(183) + CHR(186) + CHR(189) + CHR(196) + CHR(211) + CHR(186))
#define B_DOUBLE_SINGLE (CHR(213) + CHR(205) + CHR(184) + CHR(179) + CHR(190) + CHR(205) + CHR(212) + CHR(179))
)";

bool starts_name(char c) {
    // The cast is needed because isalpha is undefined for negative values, which a plain char
    // above 127 can be.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool continues_name(char c) {
    return starts_name(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// The result is a view into the argument, so it must not outlive the text it was given.
std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Gives `at` back when no name stands there, so callers get an empty word and can tell that the
// name is missing.
std::size_t name_end(std::string_view text, std::size_t at) {
    while (at < text.size() && continues_name(text[at])) {
        ++at;
    }
    return at;
}

// Past a quoted string that starts at `at`; the end of the text when it is not closed.
std::size_t past_string(std::string_view text, std::size_t at) {
    // Only the same kind of quote closes the string, so the apostrophe in "it's" does not.
    const std::size_t close = text.find(text[at], at + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
}

} // namespace

std::optional<std::string_view> built_in_header(std::string_view name) {
    const std::string upper_name = upper(name);
    if (upper_name == "INKEY.CH") {
        return inkey_header;
    }
    if (upper_name == "BOX.CH") {
        return box_header;
    }
    return std::nullopt;
}

// Each file being read has its own state, so an open condition or block comment in an included
// file does not reach the file that includes it.
struct Preprocessor::FileState {
    std::size_t file = 0;
    std::string name;
    std::size_t line = 0;
    bool in_comment = false;
    // One entry per open #ifdef: is its current part taken, and was the enclosing one?
    std::vector<std::pair<bool, bool>> conditions;
    // The innermost entry is enough, because a part is marked as taken only if the enclosing part
    // was active too.
    bool active() const { return conditions.empty() || conditions.back().first; }
};

std::vector<LogicalLine> Preprocessor::run(const SourceText& source,
                                           std::vector<std::string>& files) {
    std::vector<LogicalLine> out;
    // The defines are not cleared first, so a second run on the same object starts with those of
    // the first.
    file(source, files, out, 0);
    return out;
}

namespace {

// The line without its comments: `&&`, `//` and `/* */` outside strings; `in_comment` carries a
// block comment over to the next line.
std::string without_comments(std::string_view line, bool& in_comment) {
    std::string kept;
    std::size_t at = 0;
    while (at < line.size()) {
        if (in_comment) {
            const std::size_t close = line.find("*/", at);
            if (close == std::string_view::npos) {
                return kept;
            }
            in_comment = false;
            at = close + 2;
            kept.push_back(' ');
            continue;
        }
        const char c = line[at];
        // Strings are copied whole, so comment marks inside them are kept. An unclosed string runs
        // to the end of the line and takes any marks after it along.
        if (c == '"' || c == '\'') {
            const std::size_t end = past_string(line, at);
            kept.append(line.substr(at, end - at));
            at = end;
            continue;
        }
        const std::string_view pair = line.substr(at, 2);
        if (pair == "&&" || pair == "//") {
            return kept;
        }
        if (pair == "/*") {
            in_comment = true;
            at += 2;
            continue;
        }
        kept.push_back(c);
        ++at;
    }
    return kept;
}

bool is_comment_line(std::string_view text) {
    const std::string_view start = trimmed(text);
    if (start.starts_with('*')) {
        return true;
    }
    // The whole word is compared, in any case, so NOTEBOOK does not start a comment.
    const std::string word = upper(start.substr(0, name_end(start, 0)));
    return word == "NOTE";
}

} // namespace

void Preprocessor::file(const SourceText& source, std::vector<std::string>& files,
                        std::vector<LogicalLine>& out, int depth) {
    FileState state;
    // Taken before the name is added, so it is the index of this file's own name. Included files
    // are appended later and do not shift it.
    state.file = files.size();
    state.name = source.name;
    files.push_back(source.name);
    const std::string_view text = source.text;
    std::size_t start = 0;
    std::string pending;
    std::size_t pending_line = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view physical = text.substr(start, end - start);
        start = end + 1;
        ++state.line;
        if (physical.ends_with('\r')) {
            physical.remove_suffix(1);
        }
        const bool was_in_comment = state.in_comment;
        // Asked only at the start of a statement: after a continuation, a line that begins with *
        // goes on with a multiplication.
        if (!was_in_comment && pending.empty() && is_comment_line(physical)) {
            continue;
        }
        std::string line = without_comments(physical, state.in_comment);
        const std::string_view content = trimmed(line);
        // Directives are handled even in a part that is not taken, since its #else and #endif must
        // still be seen. Inside a continued statement a # line is plain text, so conditions cannot
        // change halfway through a statement.
        if (pending.empty() && content.starts_with('#')) {
            directive(state, content, files, out, depth);
            continue;
        }
        if (!state.active()) {
            continue;
        }
        if (pending.empty()) {
            pending_line = state.line;
        }
        if (content.ends_with(';')) {
            // The added blank separates the joined words, and it keeps `pending` from being empty
            // when the line held nothing but the semicolon, so the next line still counts as a
            // continuation.
            const std::size_t semicolon = line.rfind(';');
            pending += line.substr(0, semicolon) + " ";
            continue;
        }
        pending += line;
        if (!trimmed(pending).empty()) {
            out.push_back({state.file, pending_line, substitute(pending, 0)});
        }
        pending.clear();
    }
    // A file that ends in a continuation still gives up its last statement.
    if (!trimmed(pending).empty()) {
        out.push_back({state.file, pending_line, substitute(pending, 0)});
    }
    if (!state.conditions.empty()) {
        error(state, 1, "#endif expected", "");
    }
}

void Preprocessor::directive(FileState& state, std::string_view text,
                             std::vector<std::string>& files, std::vector<LogicalLine>& out,
                             int depth) {
    // Trimming after the # allows blanks there, as in # define.
    std::string_view rest = trimmed(text.substr(1));
    const std::string word = upper(rest.substr(0, name_end(rest, 0)));
    rest = trimmed(rest.substr(word.size()));
    const std::string name(rest.substr(0, name_end(rest, 0)));
    if (word == "IFDEF" || word == "IFNDEF") {
        const bool defined = defines_.contains(name);
        // The entry is pushed even inside a part that is not taken; otherwise the inner #endif
        // would close the outer condition.
        state.conditions.emplace_back(state.active() && (defined == (word == "IFDEF")),
                                      state.active());
    } else if (word == "ELSE") {
        if (state.conditions.empty()) {
            error(state, 1, "#else without #ifdef", text);
            return;
        }
        auto& [taken, enclosing] = state.conditions.back();
        // If the enclosing part is inactive, both branches stay off. In an active one, an #ifdef
        // of an unknown name holds (false, true), and #else makes it (true, true).
        taken = enclosing && !taken;
    } else if (word == "ENDIF") {
        if (state.conditions.empty()) {
            error(state, 1, "#endif without #ifdef", text);
            return;
        }
        state.conditions.pop_back();
    } else if (!state.active()) {
        // This stands after the conditionals, which must always be counted, and before the
        // directives that have an effect. Unknown directives in an inactive part therefore go
        // unreported.
        return;
    } else if (word == "DEFINE") {
        define(state, rest);
    } else if (word == "UNDEF") {
        defines_.erase(name);
    } else if (word == "INCLUDE") {
        include(state, rest, files, out, depth);
    } else {
        error(state, 1, "unknown directive #" + word, text);
    }
}

void Preprocessor::define(FileState& state, std::string_view text) {
    const std::size_t end = name_end(text, 0);
    if (end == 0) {
        error(state, 1, "name expected after #define", text);
        return;
    }
    Define entry;
    std::string_view rest = text.substr(end);
    // Parameters are recognised only when the parenthesis touches the name: F(a) x has one, while
    // F (a) x has the body (a) x.
    if (rest.starts_with('(')) {
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos) {
            error(state, 1, "')' expected in #define", text);
            return;
        }
        entry.function_like = true;
        std::string_view list = rest.substr(1, close - 1);
        while (!trimmed(list).empty()) {
            // The last parameter has no comma after it, so the end of the list serves as one; an
            // empty list () gives no parameters.
            const std::size_t comma = std::min(list.find(','), list.size());
            entry.parameters.emplace_back(trimmed(list.substr(0, comma)));
            list = comma < list.size() ? list.substr(comma + 1) : std::string_view();
        }
        rest = rest.substr(close + 1);
    }
    entry.body = std::string(trimmed(rest));
    // A later define of the same name replaces the earlier one without an error. An empty body is
    // kept too: the name then vanishes from the text but still satisfies #ifdef.
    defines_[std::string(text.substr(0, end))] = std::move(entry);
}

void Preprocessor::include(FileState& state, std::string_view text, std::vector<std::string>& files,
                           std::vector<LogicalLine>& out, int depth) {
    if (text.size() < 2 || (text[0] != '"' && text[0] != '<')) {
        error(state, 1, "#include expects a file name in quotes", text);
        return;
    }
    const char close = text[0] == '"' ? '"' : '>';
    const std::size_t end = text.find(close, 1);
    if (end == std::string_view::npos) {
        error(state, 1, "#include expects a file name in quotes", text);
        return;
    }
    const std::string_view name = text.substr(1, end - 1);
    if (depth >= deepest_include) {
        error(state, 1, "#include nested too deep", text);
        return;
    }
    // The finder goes first, so a file it finds under a built-in header's name wins over the
    // built-in text. The test also covers an empty finder, whose call would throw.
    std::optional<SourceText> found = finder_ ? finder_(name, state.name) : std::nullopt;
    if (!found) {
        if (const auto header = built_in_header(name)) {
            found = SourceText{std::string(name), std::string(*header)};
        }
    }
    if (!found) {
        error(state, 1, "cannot find the included file " + std::string(name), text);
        return;
    }
    // `found` owns the text that the nested pass reads through views, and it lives until that pass
    // returns; the logical lines hold their own copies.
    file(*found, files, out, depth + 1);
}

std::string Preprocessor::substitute(std::string_view text, int depth) const {
    if (defines_.empty()) {
        return std::string(text);
    }
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            const std::size_t end = past_string(text, at);
            result.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        // A letter that follows a digit or another name character is not the start of a name, so
        // the abc in 2abc is never looked up.
        if (!starts_name(c) || (at > 0 && continues_name(text[at - 1]))) {
            result.push_back(c);
            ++at;
            continue;
        }
        const std::size_t end = name_end(text, at);
        const auto found = defines_.find(std::string(text.substr(at, end - at)));
        if (found == defines_.end() || depth >= deepest_expansion) {
            result.append(text.substr(at, end - at));
            at = end;
            continue;
        }
        at = end;
        if (!found->second.function_like) {
            // The body is searched for defines in turn: with A defined as B and B as 3, A gives 3.
            result += substitute(found->second.body, depth + 1);
            continue;
        }
        result += expand_call(found->second, text, at, depth);
    }
    return result;
}

// NAME(arguments) of a define with parameters; `at` stands after the name.
std::string Preprocessor::expand_call(const Define& define, std::string_view text, std::size_t& at,
                                      int depth) const {
    std::size_t open = at;
    while (open < text.size() && text[open] == ' ') {
        ++open;
    }
    if (open >= text.size() || text[open] != '(') {
        return "";
    }
    // One argument exists from the start, so an empty pair of parentheses passes one empty
    // argument. Commas inside inner parentheses do not split: F(g(1,2),3) has the arguments g(1,2)
    // and 3.
    std::vector<std::string> arguments(1);
    int nesting = 0;
    std::size_t i = open + 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t end = past_string(text, i);
            arguments.back().append(text.substr(i, end - i));
            // Set one short, because the loop's own step moves past the closing quote.
            i = end - 1;
            continue;
        }
        if (c == ')' && nesting == 0) {
            break;
        }
        if (c == ',' && nesting == 0) {
            arguments.emplace_back();
            continue;
        }
        nesting += c == '(' ? 1 : (c == ')' ? -1 : 0);
        arguments.back().push_back(c);
    }
    // Moves the caller past the closing parenthesis, or to the end of the text when there is none.
    at = std::min(i + 1, text.size());
    std::string body;
    const std::string_view source = define.body;
    // All parameters are replaced in one walk over the body, so inserted text is not searched for
    // parameters again: with SWAP(a, b) defined as b, a, the call SWAP(b, 1) gives 1, b. Arguments
    // go in as plain text, so TWICE(x) defined as x * 2 turns TWICE(1+2) into 1+2 * 2.
    for (std::size_t b = 0; b < source.size();) {
        if (!starts_name(source[b])) {
            body.push_back(source[b++]);
            continue;
        }
        const std::size_t end = name_end(source, b);
        const std::string word(source.substr(b, end - b));
        const auto parameter = std::find(define.parameters.begin(), define.parameters.end(), word);
        const auto index = std::size_t(parameter - define.parameters.begin());
        body += parameter != define.parameters.end() && index < arguments.size()
                    ? std::string(trimmed(arguments[index]))
                    : word;
        b = end;
    }
    // Defines used in the arguments are expanded here too, together with those in the body.
    return substitute(body, depth + 1);
}

void Preprocessor::error(const FileState& state, std::size_t column, std::string message,
                         std::string_view text) {
    // Once the list holds most_compile_errors entries, further errors are dropped.
    if (errors_.errors.size() < most_compile_errors) {
        errors_.errors.push_back(
            {state.name, state.line, column, std::move(message), std::string(text)});
    }
}

} // namespace runtime
