#pragma once
// Upper case as DOS makes it: the ASCII letters only, whatever the host's locale, so that a
// byte of code page 437 above 7Fh is never changed.
#include <string>
#include <string_view>

namespace guest {

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

inline std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = ascii_upper(c);
    }
    return upper;
}

} // namespace guest
