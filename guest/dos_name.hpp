#pragma once
// File names as DOS has them: 8.3, upper case, from a fixed set of characters; the 11-character
// form of a directory entry and a file control block ("NAME    EXT"); wildcards; and the names
// of the character devices, which DOS finds in every folder whatever the extension.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace guest::dos_name {

inline constexpr std::size_t base_name_length = 8;
inline constexpr std::size_t extension_length = 3;
inline constexpr std::size_t packed_name_length = base_name_length + extension_length;

// "NAME    EXT": a name as a directory entry or a file control block stores it.
using PackedName = std::array<char, packed_name_length>;

enum class Wildcards { refused, allowed };

enum class CharacterDevice { console, printer, null, auxiliary, clock };

// A name as a program gives it, made canonical the way DOS does: letters in upper case, the base
// cut to 8 characters and the extension to 3, a trailing dot dropped. Nothing when the name holds
// a character DOS refuses (or a wildcard where none may stand), or more than one dot.
std::optional<std::string> canonical_name(std::string_view name, Wildcards wildcards);

// The name under which DOS shows a host file: the host name in upper case, when that is a valid
// 8.3 name as it stands (nothing cut off) and not the name of a device. Nothing otherwise: such
// host files are invisible to DOS.
std::optional<std::string> visible_name(std::string_view host_name);

bool has_wildcards(std::string_view name);

// A character DOS accepts in a name as it stands: A-Z, 0-9 and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// Bytes from 80h up are left out: the host's names are UTF-8, so such a name could not be shown
// the same way in both worlds.
bool is_name_character(char c);

// The packed form; '*' fills the rest of its field with '?'.
PackedName pack_name(std::string_view name);
// "NAME.EXT" (or "NAME") from the packed form, blanks dropped.
std::string unpack_name(const PackedName& packed);
// Whether a packed pattern ('?' matches any character, blank included) matches a packed name.
bool matches(const PackedName& pattern, const PackedName& name);

// The device a name stands for: its base (the part before any dot) is CON, PRN, NUL, AUX,
// COM1 to COM4, LPT1 to LPT3 or CLOCK$, in any case.
std::optional<CharacterDevice> device_named(std::string_view name);

} // namespace guest::dos_name
