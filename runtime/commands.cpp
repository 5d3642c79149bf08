/*
 * Turns command statements into function calls by means of a table of patterns and lowerings. Each
 * pattern is compiled to a list of elements and each lowering is parsed to expression trees in
 * which placeholder names stand for the clauses. To parse a command, the entries are tried in
 * order from the same token; the matcher binds clauses to nodes as it goes, and the first entry
 * that uses up the whole command wins. Its lowering is then copied with the bound nodes in place
 * of the placeholders, so the order of the entries decides between forms that overlap.
 */
#include "runtime/commands.hpp"

#include "runtime/errors.hpp"
#include "runtime/form_commands.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace runtime {

namespace {

// The language's own commands. A later entry with the same start is tried after an earlier one,
// so a fuller form comes first.
constexpr CommandForm language_commands[] = {
    {"? [<values:list>]", "QOUT(<values>)"},
    {"?? [<values:list>]", "QQOUT(<values>)"},
    {"CLS", "SCROLL(); SETPOS(0, 0)"},
    {"CLEAR SCREEN", "SCROLL(); SETPOS(0, 0)"},
    {"CLEAR TYPEAHEAD", "__KEYBOARD()"},
    {"CLEAR", "SCROLL(); SETPOS(0, 0); __CLEARGETS()"}, // the screen and the GETs
    {"@ <top>, <left>, <bottom>, <right> BOX <frame> [COLOR <colour:text>]",
     "DISPBOX(<top>, <left>, <bottom>, <right>, <frame>, <colour>)"},
    {"@ <top>, <left> TO <bottom>, <right> [DOUBLE <double:flag>] [COLOR <colour:text>]",
     "__DISPFRAME(<top>, <left>, <bottom>, <right>, <double>, <colour>)"},
    {"@ <top>, <left> CLEAR [TO <bottom>, <right>]", "__ATCLEAR(<top>, <left>, <bottom>, <right>)"},
    {"@ <row>, <col> SAY <value> [PICTURE <picture>] [COLOR <colour:text>]",
     "DEVPOS(<row>, <col>); __SAY(<value>, <picture>, <colour>)"},
    {"@ <row>, <col>", "__ATCLEAR(<row>, <col>, <row>)"},
    {"SAVE SCREEN TO <target:var>", "<target> := __SCRSAVE()"},
    {"SAVE SCREEN", "__SCRSAVE(.T.)"},
    {"RESTORE SCREEN FROM <source>", "__SCRREST(<source>)"},
    {"RESTORE SCREEN", "__SCRREST()"},
    {"SET COLOR TO [<spec:text>]", "SETCOLOR(IIF(<spec> == NIL, 'W/N,N/W,N,N,N/W', <spec>))"},
    {"SET COLOUR TO [<spec:text>]", "SETCOLOR(IIF(<spec> == NIL, 'W/N,N/W,N,N,N/W', <spec>))"},
    {"SET CURSOR <on:switch>", "SETCURSOR(IIF(<on>, 1, 0))"},
    {"SET KEY <key> TO <procedure:name>", "SETKEY(<key>, {|p, l, v| <procedure>(p, l, v)})"},
    {"SET KEY <key> TO", "SETKEY(<key>, NIL)"},
    {"SET EXACT <on:switch>", "SET(1, <on>)"},
    {"SET FIXED <on:switch>", "SET(2, <on>)"},
    {"SET DECIMALS TO [<count>]", "SET(3, IIF(<count> == NIL, 0, <count>))"},
    {"SET EPOCH TO <year>", "SET(5, <year>)"},
    {"SET PATH TO [<path:text>]", "SET(6, <path>)"},
    {"SET DEFAULT TO [<path:text>]", "SET(7, <path>)"},
    {"SET EXCLUSIVE <on:switch>", "SET(8, <on>)"},
    {"SET SOFTSEEK <on:switch>", "SET(9, <on>)"},
    {"SET UNIQUE <on:switch>", "SET(10, <on>)"},
    {"SET DELETED <on:switch>", "SET(11, <on>)"},
    {"SET CANCEL <on:switch>", "SET(12, <on>)"},
    {"SET CONSOLE <on:switch>", "SET(17, <on>)"},
    {"SET ALTERNATE TO [<file:text>]", "SET(19, <file>)"},
    {"SET ALTERNATE <on:switch>", "SET(18, <on>)"},
    {"SET DEVICE TO <device:name>", "SET(20, <device>)"},
    {"SET PRINTER TO [<file:text>]", "SET(24, <file>)"},
    {"SET PRINTER <on:switch>", "SET(23, <on>)"},
    {"SET MARGIN TO [<margin>]", "SET(25, IIF(<margin> == NIL, 0, <margin>))"},
    {"SET BELL <on:switch>", "SET(26, <on>)"},
    {"SET CONFIRM <on:switch>", "SET(27, <on>)"},
    {"SET ESCAPE <on:switch>", "SET(28, <on>)"},
    {"SET INTENSITY <on:switch>", "SET(31, <on>)"},
    {"SET SCOREBOARD <on:switch>", "SET(32, <on>)"},
    {"SET DELIMITERS TO [<marks:text>]", "SET(34, <marks>)"},
    {"SET DELIMITERS <on:switch>", "SET(33, <on>)"},
    {"SET WRAP <on:switch>", "SET(35, <on>)"},
    {"SET MESSAGE TO [<row>] [CENTER <centre:flag>]",
     "SET(36, IIF(<row> == NIL, 0, <row>)); SET(37, <centre>)"},
    {"WAIT [<prompt>] TO <target:var>", "<target> := __WAIT(<prompt>)"},
    {"WAIT [<prompt>]", "__WAIT(<prompt>)"},
    {"ACCEPT [<prompt>] TO <target:var>", "<target> := __ACCEPT(<prompt>)"},
    {"INPUT [<prompt>] TO <target:var>", "<target> := __INPUT(<prompt>)"},
    {"KEYBOARD <text>", "__KEYBOARD(<text>)"},
    {"EJECT", "__EJECT()"},
    {"QUIT", "__QUIT()"},
    {"CANCEL", "__QUIT()"},
    {"RELEASE ALL [LIKE <like:text>] [EXCEPT <except:text>]", "__MVRELEASE(<like>, <except>)"},
    {"RELEASE <names:names>", "__MVXRELEASE(<names>)"},
};

// The mark of a list clause that was not given: it puts nothing into the call.
constexpr std::string_view absent_list = "\x01";

// Clauses stand for these names in a lowering while it is parsed.
constexpr std::string_view clause_prefix = "__CLAUSE_";

// What a clause reads from the command and, when it is left out, what goes into the call: nothing
// for a list or names, false for a flag, NIL for the others.
enum class ClauseKind { expression, list, text, name, variable, reference, toggle, flag, names };

// One piece of a pattern. The kind decides which fields count: word for a keyword, symbol for a
// symbol, name and clause for a clause, and group for an optional part in brackets.
struct Element {
    enum class Kind { keyword, symbol, clause, group } kind = Kind::keyword;
    std::string word;
    TokenKind symbol = TokenKind::end;
    std::string name;
    ClauseKind clause = ClauseKind::expression;
    std::vector<Element> group;
};

// A clause without a colon has the empty kind and is an expression. An unknown kind throws while
// the entry is being made, before any command is matched against it.
ClauseKind clause_kind(std::string_view kind) {
    static const std::map<std::string_view, ClauseKind> kinds{
        {"", ClauseKind::expression},   {"list", ClauseKind::list},
        {"text", ClauseKind::text},     {"name", ClauseKind::name},
        {"var", ClauseKind::variable},  {"ref", ClauseKind::reference},
        {"switch", ClauseKind::toggle}, {"flag", ClauseKind::flag},
        {"names", ClauseKind::names},
    };
    const auto found = kinds.find(kind);
    if (found == kinds.end()) {
        throw InternalError{"unknown clause kind in a command pattern: " + std::string(kind)};
    }
    return found->second;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// Calls itself for each bracket. The position is shared through `at`, so after a group the caller
// goes on behind its closing bracket.
std::vector<Element> parse_pattern(std::string_view pattern, std::size_t& at) {
    std::vector<Element> elements;
    while (at < pattern.size()) {
        const char c = pattern[at];
        if (c == ' ') {
            ++at;
        } else if (c == ']') {
            ++at;
            return elements;
        } else if (c == '[') {
            ++at;
            Element group;
            group.kind = Element::Kind::group;
            group.group = parse_pattern(pattern, at);
            elements.push_back(std::move(group));
        } else if (c == '<') {
            const std::size_t close = pattern.find('>', at);
            const std::string_view inside = pattern.substr(at + 1, close - at - 1);
            // Without a colon find gives npos, which min turns into the length, so the whole
            // inside is the name. "colour:text" gives the name COLOUR and the kind text.
            const std::size_t colon = std::min(inside.find(':'), inside.size());
            Element clause;
            clause.kind = Element::Kind::clause;
            clause.name = upper(inside.substr(0, colon));
            clause.clause = clause_kind(colon < inside.size() ? inside.substr(colon + 1) : "");
            elements.push_back(std::move(clause));
            at = close + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            const std::size_t end = std::min(pattern.find_first_of(" []<", at), pattern.size());
            Element keyword;
            keyword.word = upper(pattern.substr(at, end - at));
            elements.push_back(std::move(keyword));
            at = end;
        } else {
            // Anything else runs to the next blank and goes through the language's own tokeniser,
            // so that it compares equal to the parser's tokens. The kind of the first token is all
            // that is kept, so two symbols in a pattern need a blank between them.
            const std::size_t end = std::min(pattern.find(' ', at), pattern.size());
            const std::vector<Token> tokens = tokenise(pattern.substr(at, end - at));
            Element symbol;
            symbol.kind = Element::Kind::symbol;
            symbol.symbol = tokens.front().kind;
            elements.push_back(std::move(symbol));
            at = end;
        }
    }
    return elements;
}

// The lowering's text with each <name> as an identifier the instantiation finds again.
std::string lowering_text(std::string_view lowering) {
    std::string text;
    for (std::size_t at = 0; at < lowering.size();) {
        // The letter right behind the sign tells a placeholder from a comparison such as <=.
        // "QOUT(<values>)" becomes "QOUT(__CLAUSE_VALUES)", which parses as an ordinary call.
        if (lowering[at] == '<' && at + 1 < lowering.size() &&
            std::isalpha(static_cast<unsigned char>(lowering[at + 1]))) {
            const std::size_t close = lowering.find('>', at);
            text += std::string(clause_prefix) + upper(lowering.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            text.push_back(lowering[at++]);
        }
    }
    return text;
}

// A string with the same text is not a keyword; abbreviations are accepted as matches_keyword
// allows.
bool is_keyword_token(const Token& token, std::string_view keyword) {
    return token.kind == TokenKind::identifier && matches_keyword(token.text, keyword);
}

// The position is that of the source text the literal stands for, or a fixed one where the command
// has no such text.
NodePointer literal_node(Value value, std::size_t position) {
    auto node = std::make_unique<Node>();
    node->kind = NodeKind::literal;
    node->value = std::move(value);
    node->position = position;
    return node;
}

// What a clause matched: its nodes (several for a list).
struct Bound {
    std::vector<NodePointer> nodes;
    std::string name; // of a name clause given as an identifier
};

using Bindings = std::map<std::string, Bound>;

// Walks a pattern and the parser's tokens side by side. A keyword or symbol that does not fit
// gives false, while a clause that cannot be read throws; CommandTable::parse treats the two
// differently. Neither undoes what was taken or bound, so each attempt needs a reset parser and
// fresh bindings.
class Matcher {
  public:
    Matcher(ExpressionParser& parser, Bindings& bindings) : parser_(parser), bindings_(bindings) {}

    // Matches the elements from where the parser stands; false (the parser anywhere) when a
    // keyword or symbol does not match.
    bool sequence(const std::vector<Element>& elements,
                  const std::vector<std::string>& outer_stops) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            const Element& element = elements[i];
            if (element.kind == Element::Kind::group) {
                // Neighbouring groups are taken as one run, because they may be written in any
                // order.
                std::size_t end = i;
                while (end < elements.size() && elements[end].kind == Element::Kind::group) {
                    ++end;
                }
                if (!groups(elements, i, end, stops_after(elements, end, outer_stops))) {
                    return false;
                }
                // The loop's own increment then steps to the element behind the run.
                i = end - 1;
                continue;
            }
            if (!single(element, stops_after(elements, i + 1, outer_stops))) {
                return false;
            }
        }
        return true;
    }

  private:
    // The keywords that end a text clause: the next fixed keyword, or the first keywords of
    // the groups that follow.
    static std::vector<std::string> stops_after(const std::vector<Element>& elements,
                                                std::size_t from,
                                                const std::vector<std::string>& outer) {
        // In "RELEASE ALL LIKE a* EXCEPT ab*" the text after LIKE must end before EXCEPT, and this
        // list is how the text clause learns of it.
        std::vector<std::string> stops;
        for (std::size_t i = from; i < elements.size(); ++i) {
            const Element& element = elements[i];
            if (element.kind == Element::Kind::keyword) {
                stops.push_back(element.word);
                return stops;
            }
            // A clause or symbol comes next and has no keyword to stop at, so nothing beyond it
            // counts.
            if (element.kind != Element::Kind::group) {
                return stops;
            }
            if (!element.group.empty() && element.group[0].kind == Element::Kind::keyword) {
                stops.push_back(element.group[0].word);
            }
        }
        // Reached when all that follows in this sequence can be left out, so whatever ends the
        // enclosing sequence ends the clause as well.
        stops.insert(stops.end(), outer.begin(), outer.end());
        return stops;
    }

    // The end of the command counts as a stop whatever the list holds, which keeps the loop over a
    // text clause from running past it.
    bool at_stop(const std::vector<std::string>& stops) const {
        const Token& next = parser_.peek();
        if (next.kind == TokenKind::end) {
            return true;
        }
        return std::any_of(stops.begin(), stops.end(),
                           [&](const std::string& stop) { return is_keyword_token(next, stop); });
    }

    // Goes over the run until a pass matches nothing new, and takes each group at most once. With
    // COLOR written before PICTURE, the first pass skips PICTURE and takes COLOR, and the second
    // takes PICTURE. A run in which no group starts still matches.
    bool groups(const std::vector<Element>& elements, std::size_t begin, std::size_t end,
                const std::vector<std::string>& stops) {
        std::vector<bool> matched(end - begin, false);
        bool progress = true;
        while (progress) {
            progress = false;
            for (std::size_t g = begin; g < end; ++g) {
                if (matched[g - begin] || !group_can_start(elements[g].group, stops)) {
                    continue;
                }
                // The first keywords of the other groups end a text clause inside this one, since
                // any of them may come next.
                std::vector<std::string> inner = stops;
                for (std::size_t other = begin; other < end; ++other) {
                    const auto& group = elements[other].group;
                    if (other != g && !group.empty() && group[0].kind == Element::Kind::keyword) {
                        inner.push_back(group[0].word);
                    }
                }
                // A group that has begun must be completed: there is no way back to trying the
                // command without it, and the whole form fails.
                if (!sequence(elements[g].group, inner)) {
                    return false;
                }
                matched[g - begin] = true;
                progress = true;
            }
        }
        return true;
    }

    // Looks at the next token without taking it. A group that begins with a clause starts at
    // anything but a stop, so "SET PATH TO" with nothing behind it leaves its group out and the
    // path unbound.
    bool group_can_start(const std::vector<Element>& group,
                         const std::vector<std::string>& stops) const {
        if (group.empty()) {
            return false;
        }
        const Element& first = group[0];
        switch (first.kind) {
        case Element::Kind::keyword: return is_keyword_token(parser_.peek(), first.word);
        case Element::Kind::symbol: return parser_.peek().kind == first.symbol;
        default: return !at_stop(stops);
        }
    }

    // Groups are dealt with in sequence and not here. A clause reports failure by throwing, so it
    // counts as matched once it returns.
    bool single(const Element& element, const std::vector<std::string>& stops) {
        switch (element.kind) {
        case Element::Kind::keyword:
            if (!is_keyword_token(parser_.peek(), element.word)) {
                return false;
            }
            parser_.take();
            return true;
        case Element::Kind::symbol: return parser_.accept(element.symbol);
        case Element::Kind::clause: clause(element, stops); return true;
        case Element::Kind::group: break;
        }
        return false;
    }

    void clause(const Element& element, const std::vector<std::string>& stops) {
        // Creates the binding even if nothing is added to it, and so marks the clause as met for
        // CommandTable::parse.
        Bound& bound = bindings_[element.name];
        const std::size_t position = parser_.peek().position;
        switch (element.clause) {
        case ClauseKind::expression: bound.nodes.push_back(parser_.expression()); break;
        case ClauseKind::list:
            if (parser_.peek().kind == TokenKind::end) {
                break;
            }
            do {
                bound.nodes.push_back(parser_.argument());
            } while (parser_.accept(TokenKind::comma));
            break;
        case ClauseKind::text: bound.nodes.push_back(text(stops)); break;
        case ClauseKind::name: bound.nodes.push_back(name(bound)); break;
        case ClauseKind::variable: bound.nodes.push_back(variable()); break;
        // Wraps the variable in a reference node and repeats its name on the wrapper.
        case ClauseKind::reference: {
            auto reference = std::make_unique<Node>();
            reference->kind = NodeKind::reference;
            reference->position = position;
            reference->children.push_back(variable());
            reference->name = reference->children[0]->name;
            bound.nodes.push_back(std::move(reference));
            break;
        }
        case ClauseKind::toggle: bound.nodes.push_back(toggle()); break;
        // Takes no token: that the matcher came here, behind a keyword such as DOUBLE, is what
        // makes it true.
        case ClauseKind::flag:
            bound.nodes.push_back(literal_node(Value::logical(true), position));
            break;
        case ClauseKind::names:
            do {
                // Each name goes in as a node of its own. The identifier is dropped because a
                // binding has room for one.
                Bound ignored;
                bound.nodes.push_back(name(ignored));
            } while (parser_.accept(TokenKind::comma));
            break;
        }
    }

    // Words taken as they are written, unless they begin with a parenthesis, which makes them an
    // expression worked out at run time.
    NodePointer text(const std::vector<std::string>& stops) {
        const Token& first = parser_.peek();
        if (first.kind == TokenKind::open_paren) {
            return parser_.expression();
        }
        if (first.kind == TokenKind::string) {
            // A string is the whole clause only if a stop follows it. Otherwise the parser goes
            // back and the string becomes part of the raw text, quotes included.
            const std::size_t mark = parser_.mark();
            const Token& literal = parser_.take();
            if (at_stop(stops)) {
                return literal_node(Value::character(literal.text), literal.position);
            }
            parser_.reset(mark);
        }
        // Positions count from 1, hence start - 1 below. The end moves to the start of the token
        // after the one taken, so blanks between words are kept and those at the end are cut off:
        // "W+/B, N/W" stays as typed. With a stop right at the start the text is empty.
        const std::size_t start = first.position;
        std::size_t end = start;
        while (!at_stop(stops)) {
            parser_.take();
            end = parser_.peek().position;
        }
        std::string raw(parser_.text().substr(start - 1, end - start));
        raw.erase(raw.find_last_not_of(' ') + 1);
        return literal_node(Value::character(std::move(raw)), start);
    }

    // An identifier stands for its own letters and not for a variable's value: SET DEVICE TO
    // PRINTER passes 'PRINTER'. It is also kept in the binding, for lowerings that call the
    // procedure of that name. Strings, parentheses and macros are parsed as expressions and leave
    // no name there.
    NodePointer name(Bound& bound) {
        const Token& first = parser_.peek();
        if (first.kind == TokenKind::identifier) {
            bound.name = first.text;
            return literal_node(Value::character(parser_.take().text), first.position);
        }
        if (first.kind == TokenKind::string || first.kind == TokenKind::open_paren ||
            first.kind == TokenKind::macro || first.kind == TokenKind::macro_name) {
            return parser_.expression();
        }
        parser_.fail("name expected");
    }

    NodePointer variable() {
        if (parser_.peek().kind != TokenKind::identifier) {
            parser_.fail("variable name expected");
        }
        const Token& token = parser_.take();
        auto node = std::make_unique<Node>();
        node->kind = NodeKind::variable;
        node->name = token.text;
        node->position = token.position;
        return node;
    }

    // Two letters and three are too short to be abbreviated, so ON and OFF must be written out. An
    // expression in parentheses leaves the choice to run time.
    NodePointer toggle() {
        const Token& token = parser_.peek();
        if (is_keyword_token(token, "ON") || is_keyword_token(token, "OFF")) {
            const bool on = is_keyword_token(token, "ON");
            return literal_node(Value::logical(on), parser_.take().position);
        }
        if (token.kind == TokenKind::open_paren) {
            return parser_.expression();
        }
        parser_.fail("ON or OFF expected");
    }

    ExpressionParser& parser_;
    Bindings& bindings_;
};

bool is_clause_name(const std::string& name) {
    return name.starts_with(clause_prefix);
}

// The lowering's node with the clauses put in; several nodes where a list is spliced in.
void instantiate(const Node& node, Bindings& bindings, std::vector<NodePointer>& out) {
    // A placeholder has three outcomes: a list left out adds nothing, so "?" alone becomes QOUT()
    // and not QOUT(NIL); any other clause without nodes becomes NIL, which keeps the arguments
    // behind it in their places; and a bound clause gives its nodes.
    if (node.kind == NodeKind::variable && is_clause_name(node.name)) {
        const auto found = bindings.find(node.name.substr(clause_prefix.size()));
        if (found != bindings.end() && found->second.nodes.empty() &&
            found->second.name == absent_list) {
            return;
        }
        if (found == bindings.end() || found->second.nodes.empty()) {
            out.push_back(literal_node(Value(), node.position));
            return;
        }
        for (const auto& bound : found->second.nodes) {
            // Cloned because a lowering may name a clause more than once, as SET DECIMALS does
            // with its count, and each place needs a node of its own.
            out.push_back(clone(*bound));
        }
        return;
    }
    // The fields are copied one by one and the children are handled below, so a field added to
    // Node has to be added here as well.
    auto copy = std::make_unique<Node>();
    copy->kind = node.kind;
    copy->position = node.position;
    copy->operation = node.operation;
    copy->name = node.name;
    copy->value = node.value;
    copy->height = node.height;
    copy->prefix = node.prefix;
    copy->call_form = node.call_form;
    // A placeholder in the place of a function name, as in SET KEY, needs the identifier itself. A
    // string or an expression binds a node but no name and ends in this error, which parse does
    // not catch, so no later form is tried.
    if (node.kind == NodeKind::call && is_clause_name(node.name)) {
        const auto found = bindings.find(node.name.substr(clause_prefix.size()));
        copy->name = found == bindings.end() ? std::string() : found->second.name;
        if (copy->name.empty()) {
            throw RuntimeError{"a procedure name is expected here", {}, 1};
        }
    }
    // Calls and array literals take any number of children. In other nodes a child's place gives
    // it its meaning, so a list of several is cut to its first node there.
    const bool splices = node.kind == NodeKind::call || node.kind == NodeKind::array_literal;
    for (const auto& child : node.children) {
        std::vector<NodePointer> children;
        instantiate(*child, bindings, children);
        if (!splices && children.size() != 1) {
            children.resize(1);
        }
        for (auto& each : children) {
            copy->children.push_back(std::move(each));
        }
    }
    out.push_back(std::move(copy));
}

} // namespace

// A compiled command: the pattern, and one expression for each part of the lowering between
// semicolons.
struct CommandTable::Entry {
    std::vector<Element> pattern;
    std::vector<NodePointer> lowering;
};

namespace {

// Gathers the clauses of a pattern, those inside groups included, so that parse can tell which
// ones the command left out.
void clause_kinds(const std::vector<Element>& elements, std::map<std::string, ClauseKind>& kinds) {
    for (const Element& element : elements) {
        if (element.kind == Element::Kind::clause) {
            kinds[element.name] = element.clause;
        } else if (element.kind == Element::Kind::group) {
            clause_kinds(element.group, kinds);
        }
    }
}

} // namespace

// Four letters are enough: PICT stands for PICTURE, PIC does not. A word longer than the keyword
// does not match, and the comparison is by case, so both sides must be written alike.
bool matches_keyword(std::string_view word, std::string_view keyword) {
    constexpr std::size_t shortest_abbreviation = 4;
    return word == keyword || (word.size() >= shortest_abbreviation &&
                               word.size() < keyword.size() && keyword.starts_with(word));
}

namespace {

// Faults in a pattern or a lowering show up here, when the entry is made, not when a command uses
// it.
std::unique_ptr<CommandTable::Entry> make_entry(std::string_view pattern,
                                                std::string_view lowering) {
    auto entry = std::make_unique<CommandTable::Entry>();
    std::size_t at = 0;
    entry->pattern = parse_pattern(pattern, at);
    const std::string text = lowering_text(lowering);
    std::string_view parts = text;
    while (!parts.empty()) {
        // Splits at each semicolon, whatever surrounds it, so a string inside a lowering must not
        // contain one.
        const std::size_t semicolon = std::min(parts.find(';'), parts.size());
        entry->lowering.push_back(parse_expression(parts.substr(0, semicolon)));
        parts = semicolon < parts.size() ? parts.substr(semicolon + 1) : std::string_view();
    }
    return entry;
}

} // namespace

// The form commands come before the language's own and so win where both would match.
CommandTable::CommandTable() {
    for (const CommandForm& form : form_commands) {
        entries_.push_back(make_entry(form.pattern, form.lowering));
    }
    for (const CommandForm& form : language_commands) {
        entries_.push_back(make_entry(form.pattern, form.lowering));
    }
}

// Defined here, where Entry is complete, as destroying the entries requires.
CommandTable::~CommandTable() = default;

// Put in front, so an added command is tried before the built-in ones and before those added
// earlier.
void CommandTable::add(std::string pattern, std::string lowering) {
    entries_.insert(entries_.begin(), make_entry(pattern, lowering));
}

// A quick test on the first token; true means that some form begins this way, not that the command
// will parse. Patterns must begin with a keyword or a symbol, since no other start is compared in
// a useful way.
bool CommandTable::starts_command(const Token& first) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
        const Element& start = entry->pattern.front();
        return start.kind == Element::Kind::keyword ? is_keyword_token(first, start.word)
                                                    : first.kind == start.symbol;
    });
}

std::optional<std::vector<NodePointer>> CommandTable::parse(ExpressionParser& parser) const {
    const std::size_t start = parser.mark();
    // When no form matches, the fault of the one that came farthest is the command's.
    std::optional<RuntimeError> farthest;
    for (const auto& entry : entries_) {
        // The last attempt may have left the parser anywhere.
        parser.reset(start);
        Bindings bindings;
        Matcher matcher(parser, bindings);
        try {
            // A form that merely does not fit is passed over without a fault to report.
            if (!matcher.sequence(entry->pattern, {})) {
                continue;
            }
            // Words left over are a fault and not a match, so a short form such as SAVE SCREEN
            // cannot win by ignoring the rest of the line.
            if (parser.peek().kind != TokenKind::end) {
                parser.fail("syntax error");
            }
        } catch (RuntimeError& error) {
            // On equal positions the earlier entry's fault is kept.
            if (!farthest || error.position > farthest->position) {
                farthest = std::move(error);
            }
            continue;
        }
        std::map<std::string, ClauseKind> kinds;
        clause_kinds(entry->pattern, kinds);
        // Supplies what left-out clauses need: the mark for lists and names, false for flags.
        // Other kinds stay unbound, and instantiate makes them NIL.
        for (const auto& [name, kind] : kinds) {
            if (bindings.contains(name)) {
                continue;
            }
            if (kind == ClauseKind::list || kind == ClauseKind::names) {
                bindings[name].nodes.clear();
                bindings[name].name = std::string(absent_list);
            } else if (kind == ClauseKind::flag) {
                bindings[name].nodes.push_back(literal_node(Value::logical(false), 1));
            }
        }
        // The calls come out in the order of the lowering's parts: CLS gives SCROLL() and then
        // SETPOS(0, 0).
        std::vector<NodePointer> calls;
        for (const auto& part : entry->lowering) {
            instantiate(*part, bindings, calls);
        }
        return calls;
    }
    // The caller gets the parser back where it was. A fault is thrown if some form got as far as
    // one; otherwise the empty result says that this is not a command and may be parsed as
    // something else.
    parser.reset(start);
    if (farthest) {
        throw *farthest;
    }
    return std::nullopt;
}

} // namespace runtime
