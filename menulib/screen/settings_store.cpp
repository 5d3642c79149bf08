/*
 * Holds numbered settings, a title and a frame string between calls. Each of the three library
 * functions stores a passed value first and then returns what is stored, so a caller sees the
 * value after any cutting. The defaults take the adapter and screen size from the shared
 * VideoState, which has to be filled before fill_defaults runs; set_screen_extent later replaces
 * the two size slots alone.
 */
#include "menulib/screen/settings_store.hpp"

#include <algorithm>
#include <string_view>

namespace menulib {

namespace {
constexpr std::uint16_t first_slot = 1;
constexpr std::uint16_t long_slot_number = 31;
// Slots 19 and 30 also start with this value, so getting it back does not prove that the slot
// number was wrong.
constexpr std::int32_t no_slot = -999;
constexpr std::uint16_t last_row_slot = 10;
constexpr std::uint16_t last_column_slot = 11;
constexpr std::uint16_t frame_width_slot = 17;
constexpr std::int16_t frame_width = 8;
constexpr std::int16_t no_frame_width = 0; // an MDA

// Slots 1 to 30 as the store starts; 10, 11 and 17 depend on the screen.
constexpr std::array<std::int16_t, MenuSettings::short_slots> default_slots{
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, -999, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, -999};

// Double horizontal and single vertical lines of code page 437, clockwise from the top-left
// corner.
constexpr std::array<char, MenuSettings::frame_characters> default_frame{
    '\xD5', '\xCD', '\xB8', '\xB3', '\xBE', '\xCD', '\xD4', '\xB3'};

constexpr std::array<host::NamedFunction<SettingsStore>, 3> settings_functions{{
    {"M_DATA", &SettingsStore::m_data, "nSlot [, nValue]",
     "a slot of the settings store, set to nValue when given; -999 for a slot outside 1 to 31"},
    {"M_TITLE", &SettingsStore::m_title, "[cTitle]", "the stored title, set to cTitle when given"},
    {"M_FRAME", &SettingsStore::m_frame, "[cFrame]", "the stored frame, set to cFrame when given"},
}};
static_assert(host::all_library_names(settings_functions));

// Valid for slots 1 to 30 only. Slot 31 would index past the array, so callers take it out first.
std::size_t index_of(std::uint16_t slot) {
    return std::size_t(slot - first_slot);
}

// A character argument as the raw access gives it, up to its first NUL and at most `limit`.
std::string leading_characters(runtime::CallContext& call, int n, std::size_t limit) {
    const std::string text = call.text_argument(n);
    // With no NUL, find gives the largest possible size and one of the other two wins. For "AB", a
    // NUL and "CD" with a limit of 8, the smallest of 2, 5 and 8 leaves "AB".
    return text.substr(0, std::min({text.find('\0'), text.size(), limit}));
}
} // namespace

void SettingsStore::bind(runtime::SymbolTable& symbols) {
    host::bind_functions(symbols, "the settings store", *this, settings_functions);
}

void SettingsStore::fill_defaults() {
    const VideoState& video = video_;
    // This copy overwrites every short slot, so the slots that depend on the screen must be set
    // after it.
    settings_.slots = default_slots;
    settings_.slots[index_of(frame_width_slot)] =
        video.adapter == adapter_code::mda ? no_frame_width : frame_width;
    settings_.long_slot = 0;
    settings_.title.clear();
    settings_.frame = default_frame;
    set_screen_extent(video.last_row, video.last_column);
}

void SettingsStore::set_screen_extent(std::uint16_t last_row, std::uint16_t last_column) {
    settings_.slots[index_of(last_row_slot)] = std::int16_t(last_row);
    settings_.slots[index_of(last_column_slot)] = std::int16_t(last_column);
}

std::int32_t SettingsStore::slot_value(std::uint16_t slot) const {
    return slot == long_slot_number ? settings_.long_slot : settings_.slots[index_of(slot)];
}

void SettingsStore::store(std::uint16_t slot, std::int32_t value) {
    if (slot == long_slot_number) {
        settings_.long_slot = value;
    } else {
        // Short slots keep the low 16 bits: 40000 is stored, and read back, as -25536.
        settings_.slots[index_of(slot)] = std::int16_t(value);
    }
}

void SettingsStore::m_data(runtime::CallContext& call) {
    // Unsigned, so that a negative slot is outside too.
    const auto slot = std::uint16_t(call._parni(1));
    if (slot < first_slot || slot > long_slot_number) {
        call._retnl(no_slot);
        return;
    }
    // The range test above protects the array access in both store and slot_value.
    if (host::argument_count(call) >= 2) {
        store(slot, call._parnl(2));
    }
    call._retnl(slot_value(slot));
}

void SettingsStore::m_title(runtime::CallContext& call) {
    if (host::argument_count(call) >= 1) {
        settings_.title = leading_characters(call, 1, MenuSettings::longest_title);
    }
    call._retc(std::string_view(settings_.title));
}

void SettingsStore::m_frame(runtime::CallContext& call) {
    if (host::argument_count(call) >= 1) {
        const std::string replacement = leading_characters(call, 1, MenuSettings::frame_characters);
        // A shorter string replaces only the leading characters: two characters leave the other
        // six as they were, and an empty string changes nothing.
        std::ranges::copy(replacement, settings_.frame.begin());
    }
    // The array has no closing zero, so its length of eight is passed along.
    call._retclen(std::string_view(settings_.frame.data(), settings_.frame.size()));
}

} // namespace menulib
