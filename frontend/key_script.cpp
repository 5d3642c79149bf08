/*
 * Turns the text of a key script into the list of items that a run plays. The text is first
 * decoded into characters that carry their line and column; the parser then walks them once with a
 * single cursor. A plain character becomes a key, a line break is skipped, and a bracket becomes
 * type-ahead text, a command or a named key with its modifiers. Nothing is returned until the
 * whole script has parsed, and a mistake in it is thrown with the place where it stands.
 */
#include "frontend/key_script.hpp"

#include "frontend/code_page_437.hpp"
#include "frontend/utf8.hpp"
#include "pc/drives/fat/fat_volume.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

namespace frontend {

namespace {

constexpr char32_t line_feed = U'\n';
constexpr char32_t carriage_return = U'\r';
constexpr char32_t opening = U'<';
constexpr char32_t closing = U'>';
constexpr char32_t first_upper_code = 0x80;
constexpr int largest_pixel = 32767;

using Character = PlacedCharacter;

// Gives one char for each character of the input, so that lengths and positions in the result
// still match those in the original text.
std::string lower_ascii(std::u32string_view text) {
    std::string result;
    for (char32_t c : text) {
        // Anything beyond ASCII matches no name.
        result += c < first_upper_code ? char(std::tolower(int(c))) : '\x7F';
    }
    return result;
}

// Characters of the US layout come with their key; the other characters of code page 437 are
// typed as with Alt and the keypad, which gives no scan code.
std::optional<pc::KeyStroke> character_stroke(char32_t character) {
    if (character < first_upper_code) {
        return pc::key_for_character(char(character));
    }
    const auto code = code_of(character);
    // Codes below 80h are reached only through the key table above, so a character that maps to
    // one of them has no stroke here.
    if (!code || *code < first_upper_code) {
        return std::nullopt;
    }
    return pc::KeyStroke{.scan = 0, .character = *code};
}

// A message with the script's control characters written as \xNN, so that quoting the script
// cannot move the cursor or change the colours of the terminal that shows the message.
std::string visible(std::string_view message) {
    constexpr unsigned char delete_character = 0x7F;
    constexpr unsigned char utf8_c1_lead = 0xC2;
    constexpr unsigned char first_c1 = 0x80;
    constexpr unsigned char last_c1 = 0x9F;
    std::string shown;
    for (std::size_t i = 0; i < message.size(); ++i) {
        auto byte = static_cast<unsigned char>(message[i]);
        // In UTF-8 the control characters U+0080 to U+009F take two bytes, C2h and then the code
        // itself. The lead byte is dropped and only the code is shown: C2h 9Bh comes out as \x9B.
        // Other characters beyond ASCII pass through byte by byte.
        const bool c1 = byte == utf8_c1_lead && i + 1 < message.size() &&
                        static_cast<unsigned char>(message[i + 1]) >= first_c1 &&
                        static_cast<unsigned char>(message[i + 1]) <= last_c1;
        if (c1) {
            byte = static_cast<unsigned char>(message[++i]);
        }
        if (byte < ' ' || byte == delete_character || c1) {
            // Room for the backslash, the x, two digits and the closing zero.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        } else {
            shown.push_back(char(byte));
        }
    }
    return shown;
}

// What one motion report of a mouse can carry.
bool is_motion(int mickeys) {
    return mickeys >= std::numeric_limits<std::int16_t>::min() &&
           mickeys <= std::numeric_limits<std::int16_t>::max();
}

// Holds the cursor at_, which only items() and bracket_text() move; the other methods look at the
// text without consuming it. An object serves for one parse, since items() moves the result out.
class Parser {
  public:
    explicit Parser(std::vector<Character> characters) : characters_(std::move(characters)) {}

    std::vector<ScriptItem> items() {
        while (at_ < characters_.size()) {
            const Character& here = characters_[at_];
            if (here.code == line_feed || here.code == carriage_return) {
                // Line breaks only lay out the script and type nothing.
                ++at_;
            } else if (here.code == opening && peek(1) == opening) {
                // The doubled bracket has to be tested before the single one, or bracket() would
                // take it as the start of a name. So a<<b gives three keys: a, < and b.
                items_.push_back(character_key(here, "<<"));
                at_ += 2;
            } else if (here.code == opening) {
                bracket();
            } else {
                items_.push_back(character_key(here, utf8_of(here.code)));
                ++at_;
            }
        }
        return std::move(items_);
    }

  private:
    std::optional<char32_t> peek(std::size_t ahead) const {
        // Past the end this is empty, which equals no character, so callers can compare the result
        // without a bounds check.
        return at_ + ahead < characters_.size() ? std::optional(characters_[at_ + ahead].code)
                                                : std::nullopt;
    }

    [[noreturn]] void fail(const Character& where, const std::string& message) const {
        throw KeyScriptError(where.line, where.column, visible(message));
    }

    ScriptKey character_key(const Character& where, std::string token) const {
        const auto stroke = character_stroke(where.code);
        if (!stroke) {
            fail(where, "the PC keyboard has no key for '" + utf8_of(where.code) + "'");
        }
        return {std::move(token), *stroke};
    }

    // The text between `<` and the `>` that ends it; with `doubled`, `>>` stands for `>`.
    std::u32string bracket_text(const Character& start, bool doubled) {
        std::u32string text;
        // Starts by stepping over the opening bracket, and leaves the cursor just behind the
        // closing one.
        for (++at_; at_ < characters_.size(); ++at_) {
            const char32_t c = characters_[at_].code;
            // With doubling, <type:a>>b> reads as type:a>b. To end the text with the character
            // itself takes three: <type:a>>> gives type:a>.
            if (c == closing && !(doubled && peek(1) == closing)) {
                ++at_;
                return text;
            }
            if (c == closing) {
                ++at_;
            }
            text.push_back(c);
        }
        fail(start, "'<' without its '>'");
    }

    void bracket() {
        const Character start = characters_[at_];
        // Read before the bracket is consumed, because the word decides whether a doubled closing
        // bracket is an escape or the end. Five is the length of "type:".
        const std::string opening_word = lower_ascii(peek_text(5));
        const bool type_ahead = opening_word == "type:";
        const std::size_t first = at_;
        const std::u32string text = bracket_text(start, type_ahead);
        // The raw text, brackets and doubling included, becomes the key's label just as the script
        // wrote it.
        std::u32string token_text;
        for (std::size_t i = first; i < at_; ++i) {
            token_text.push_back(characters_[i].code);
        }
        // Only the first colon splits, so <type:C:> types C: and a disk path may hold a drive
        // letter.
        const std::size_t colon = text.find(U':');
        const std::string command =
            colon == std::u32string::npos ? lower_ascii(text) : lower_ascii(text.substr(0, colon));
        const std::u32string argument =
            colon == std::u32string::npos ? std::u32string() : text.substr(colon + 1);
        if (type_ahead) {
            items_.push_back(typed(start, argument));
        } else if (command == "eject" && colon == std::u32string::npos) {
            items_.push_back(EjectDisk{});
        } else if (colon != std::u32string::npos && is_command(command)) {
            items_.push_back(command_item(start, command, argument));
        } else {
            // Whatever is no command is tried as a key. This also lets <:> through as the colon
            // key, since the word before its colon is empty.
            items_.push_back(ScriptKey{utf8_of(token_text), chord_stroke(start, text)});
        }
    }

    std::u32string peek_text(std::size_t length) const {
        std::u32string text;
        for (std::size_t i = 1; i <= length && at_ + i < characters_.size(); ++i) {
            text.push_back(characters_[at_ + i].code);
        }
        return text;
    }

    // Must name the same words as command_item(), which takes a word it does not test for as a
    // mouse button change. A new command needs an entry here and its own branch there.
    static bool is_command(const std::string& word) {
        constexpr std::array commands = {"nokey", "idle",  "disk",   "mouse",
                                         "move",  "press", "release"};
        return std::find(commands.begin(), commands.end(), word) != commands.end();
    }

    TypeAhead typed(const Character& start, std::u32string_view text) const {
        TypeAhead item;
        for (char32_t c : text) {
            // Long type-ahead text may run over several lines of the script. A character without a
            // key is reported at the opening bracket, not at its own place.
            if (c != line_feed && c != carriage_return) {
                item.keys.push_back(character_key({c, start.line, start.column}, utf8_of(c)));
            }
        }
        return item;
    }

    ScriptItem command_item(const Character& start, const std::string& command,
                            const std::u32string& argument) const {
        if (command == "nokey") {
            // The unsigned type makes from_chars refuse a minus sign; zero is accepted.
            return NoKeyLooks{number<std::uint32_t>(start, argument, "<nokey:N>")};
        }
        if (command == "idle") {
            return IdleTicks{number<std::uint32_t>(start, argument, "<idle:N>")};
        }
        if (command == "disk") {
            return disk(start, argument);
        }
        if (command == "mouse") {
            const auto values = numbers(start, argument, 2, "<mouse:X,Y>");
            if (values[0] < 0 || values[1] < 0 || values[0] > largest_pixel ||
                values[1] > largest_pixel) {
                fail(start, "<mouse:X,Y> takes pixel coordinates from 0");
            }
            return MouseToPixel{values[0], values[1]};
        }
        if (command == "move") {
            const auto values = numbers(start, argument, 3, "<move:DX,DY,N>");
            // Checked while the count is still signed, because the conversion below would turn -1
            // into a huge number of events.
            if (values[2] < 1) {
                fail(start, "<move:DX,DY,N> takes at least one event");
            }
            if (!is_motion(values[0]) || !is_motion(values[1])) {
                fail(start, "<move:DX,DY,N> takes motions from -32768 to 32767 mickeys");
            }
            return MouseMotion{values[0], values[1], std::uint32_t(values[2])};
        }
        // Only press and release get this far, so a word other than press means release.
        return MouseButtonChange{button(start, argument), command == "press"};
    }

    InsertDisk disk(const Character& start, const std::u32string& argument) const {
        const std::filesystem::path folder{utf8_of(argument)};
        if (argument.empty()) {
            fail(start, "<disk:PATH>: no folder or disk image given");
        }
        // Asked during parsing, so that a folder or image that cannot serve stops the script
        // before any of its items is played.
        if (const auto refusal = pc::drives::fat::disk_refusal(folder)) {
            fail(start, "<disk:PATH>: " + *refusal);
        }
        return InsertDisk{folder};
    }

    pc::MouseDriver::Button button(const Character& start, const std::u32string& argument) const {
        using Button = pc::MouseDriver::Button;
        const std::string name = lower_ascii(argument);
        if (name == "left") {
            return Button::left;
        }
        if (name == "right") {
            return Button::right;
        }
        if (name == "middle") {
            return Button::middle;
        }
        fail(start, "a mouse button is left, right or middle");
    }

    template <typename Number>
    Number number(const Character& start, std::u32string_view text, const char* form) const {
        const std::string digits = lower_ascii(text);
        Number value{};
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The whole text must be one number: from_chars stops at the x of 12x, and the end check
        // refuses it. Empty text, a leading blank or plus sign, and a value too large for the type
        // are refused as well.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            fail(start, std::string(form) + " takes whole numbers");
        }
        return value;
    }

    std::vector<int> numbers(const Character& start, std::u32string_view text, std::size_t count,
                             const char* form) const {
        std::vector<int> values;
        std::size_t from = 0;
        while (true) {
            const std::size_t comma = text.find(U',', from);
            // After the last comma the length is npos less the start, which substr cuts to the
            // rest of the text. An empty part, as in 3,,5, fails in number() before the parts are
            // counted.
            values.push_back(number<int>(start, text.substr(from, comma - from), form));
            if (comma == std::u32string_view::npos) {
                break;
            }
            from = comma + 1;
        }
        if (values.size() != count) {
            fail(start, std::string(form) + " takes " + std::to_string(count) + " numbers");
        }
        return values;
    }

    pc::KeyStroke chord_stroke(const Character& start, std::u32string_view text) const {
        pc::KeyModifiers modifiers;
        // Kept before the prefixes are taken off, so that a message shows the chord as it was
        // written.
        const std::string bracketed = "<" + utf8_of(text) + ">";
        // Each call takes one prefix, so they may stand in any order: Ctrl-Alt-x and Alt-Ctrl-x
        // set the same two flags.
        while (strip_prefix(start, text, modifiers)) {
        }
        const bool plain = !modifiers.shift && !modifiers.ctrl && !modifiers.alt;
        std::optional<pc::KeyStroke> stroke;
        // Sizes count characters, not bytes. A single character without a modifier goes the way of
        // plain text and so may be one that only the keypad can type; with a modifier it needs a
        // real key.
        if (text.size() == 1 && plain) {
            stroke = character_stroke(text[0]);
        } else if (text.size() == 1 || pc::key_for(utf8_of(text))) {
            // The lookup without modifiers tells whether the name exists at all, which separates
            // an unknown key from a known one that has no code with these modifiers.
            stroke = pc::key_for(utf8_of(text), modifiers);
        } else {
            fail(start, "unknown key " + bracketed);
        }
        if (!stroke) {
            fail(start, "the PC keyboard gives no code for " + bracketed);
        }
        return *stroke;
    }

    // Takes one `Shift-`, `Ctrl-` or `Alt-` off the front of `text` when a key name follows it.
    bool strip_prefix(const Character& start, std::u32string_view& text,
                      pc::KeyModifiers& modifiers) const {
        const struct {
            const char* prefix;
            bool pc::KeyModifiers::*flag;
        } prefixes[] = {{"shift-", &pc::KeyModifiers::shift},
                        {"ctrl-", &pc::KeyModifiers::ctrl},
                        {"alt-", &pc::KeyModifiers::alt}};
        for (const auto& [prefix, flag] : prefixes) {
            const std::size_t length = std::char_traits<char>::length(prefix);
            // The size must be greater than the prefix, not equal: Ctrl-- leaves the minus key,
            // while a bare Ctrl- stays whole instead of becoming an empty name.
            if (text.size() > length && lower_ascii(text.substr(0, length)) == prefix) {
                if (modifiers.*flag) {
                    fail(start, "a key with the same prefix twice");
                }
                modifiers.*flag = true;
                text.remove_prefix(length);
                return true;
            }
        }
        return false;
    }

    std::vector<Character> characters_;
    std::size_t at_ = 0;
    std::vector<ScriptItem> items_;
};

} // namespace

KeyScriptError::KeyScriptError(int line, int column, const std::string& message)
    : std::runtime_error("key script, line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + message),
      line_(line), column_(column) {}

// Decoding and parsing share the try block, so text that is not UTF-8 reaches the caller as the
// same kind of error as a mistake in the script. Empty text gives an empty list.
std::vector<ScriptItem> parse_key_script(std::string_view text) {
    try {
        return Parser(placed_characters(text)).items();
    } catch (const NotUtf8& fault) {
        throw KeyScriptError(fault.line, fault.column, "not UTF-8 text");
    }
}

} // namespace frontend
