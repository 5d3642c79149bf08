#include "dos_programs/archive/dos_name.hpp"

#include "guest/ascii.hpp"
#include "guest/dos_name.hpp"

#include <algorithm>
#include <array>
#include <iconv.h>
#include <memory>

namespace pc::archive {
namespace {

using guest::dos_name::base_name_length;
using guest::dos_name::extension_length;
constexpr char replacement = '_';

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Where DOS itself would refuse a name, the unpacker makes one it accepts.
char to_dos_character(char c) {
    const char upper = guest::ascii_upper(c);
    return guest::dos_name::is_name_character(upper) ? upper : replacement;
}

std::string mapped(std::string_view text, std::size_t limit) {
    std::string out;
    for (char c : text.substr(0, limit)) {
        out += to_dos_character(c);
    }
    return out;
}

// DOS's device names, and every numbered port name besides: machines with more ports than DOS
// names here have them as devices too, so an archive may not create such a file.
bool is_device_name(std::string_view base) {
    const bool numbered_port = base.size() == 4 &&
                               (base.starts_with("COM") || base.starts_with("LPT")) &&
                               base[3] >= '1' && base[3] <= '9';
    return numbered_port || guest::dos_name::device_named(base).has_value();
}

// One component of a path that is neither empty nor made only of dots.
DosName map_component(std::string_view component) {
    component.remove_prefix(component.find_first_not_of('.'));
    const std::size_t last_dot = component.rfind('.');
    std::string_view base = component.substr(0, last_dot);
    std::string_view extension =
        last_dot == std::string_view::npos ? std::string_view{} : component.substr(last_dot + 1);

    std::string name = mapped(base, base_name_length); // earlier dots become '_' here
    if (is_device_name(name)) {
        return {{}, "a DOS device name"};
    }
    if (!extension.empty()) {
        name += '.';
        name += mapped(extension, extension_length);
    }
    return {std::move(name), {}};
}

struct IconvCloser {
    void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

// The bytes of the character that starts `text`: a lead byte and the continuation bytes it
// calls for, or one byte that is not UTF-8.
std::size_t character_length(std::string_view text) {
    constexpr unsigned char continuation_mask = 0xC0;
    constexpr unsigned char continuation = 0x80;
    constexpr unsigned char two_byte_lead = 0xC0;
    constexpr unsigned char three_byte_lead = 0xE0;
    constexpr unsigned char four_byte_lead = 0xF0;
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t wanted = lead >= four_byte_lead    ? 4
                               : lead >= three_byte_lead ? 3
                               : lead >= two_byte_lead   ? 2
                                                         : 1;
    std::size_t length = 1;
    while (length < wanted && length < text.size() &&
           (static_cast<unsigned char>(text[length]) & continuation_mask) == continuation) {
        ++length;
    }
    return length;
}

} // namespace

std::string code_page_437_from_utf8(std::string_view utf8_name) {
    const iconv_t converter = iconv_open("IBM437", "UTF-8");
    if (converter == iconv_t(-1)) {
        return std::string(utf8_name.size(), replacement);
    }
    const std::unique_ptr<void, IconvCloser> closing(converter);
    std::string out(utf8_name.size(), '\0'); // never longer than the UTF-8 it comes from
    char* input = const_cast<char*>(utf8_name.data());
    std::size_t input_left = utf8_name.size();
    char* output = out.data();
    std::size_t output_left = out.size();
    while (input_left > 0 &&
           iconv(converter, &input, &input_left, &output, &output_left) == std::size_t(-1)) {
        // No code for the character, or no UTF-8: one '_' in its place.
        const std::size_t skipped = character_length(std::string_view(input, input_left));
        input += skipped;
        input_left -= skipped;
        *output++ = replacement;
        --output_left;
    }
    out.resize(out.size() - output_left);
    return out;
}

DosName to_dos_path(std::string_view stored_path) {
    if (!stored_path.empty() && is_separator(stored_path.front())) {
        return {{}, "absolute path"};
    }
    if (stored_path.find(':') != std::string_view::npos) {
        return {{}, "drive letter or ':' in the name"};
    }
    std::string path;
    while (!stored_path.empty()) {
        const auto end = std::find_if(stored_path.begin(), stored_path.end(), is_separator);
        const std::string_view component(stored_path.begin(), end);
        stored_path.remove_prefix(std::min(stored_path.size(), component.size() + 1));

        if (component.find_first_not_of('.') == std::string_view::npos) {
            if (component.size() <= 1) {
                continue; // "" or "."
            }
            return {{}, "path leaves the folder"};
        }
        DosName name = map_component(component);
        if (name.refused()) {
            return name;
        }
        if (!path.empty()) {
            path += '\\';
        }
        path += name.path;
        if (path.size() > max_dos_path_length) {
            return {{}, "path too long for DOS"};
        }
    }
    return {std::move(path), {}};
}

std::string printable_name(std::string_view stored_path) {
    constexpr std::size_t shown_length = 48;
    std::string out;
    for (char c : stored_path.substr(0, shown_length)) {
        out += (c >= ' ' && c <= '~') ? c : '?';
    }
    if (stored_path.size() > shown_length) {
        out.replace(shown_length - 3, 3, "...");
    }
    return out;
}

} // namespace pc::archive
