/*
 * Remembers key names in the order the keys were entered and finds them again by key word, a scan
 * code in the high byte and a character in the low one.
 */
#include "frontend/key_labels.hpp"

#include "pc/input/key_table.hpp"

#include <algorithm>

namespace frontend {

namespace {

// More than a full BIOS buffer's worth of keys not taken: the oldest were lost.
constexpr std::size_t most_labels = 32;

std::uint8_t scan_of(std::uint16_t word) {
    return std::uint8_t(word >> 8);
}
std::uint8_t character_of(std::uint16_t word) {
    return std::uint8_t(word);
}

} // namespace

bool same_key(std::uint16_t entered, std::uint16_t taken) {
    // With E0h as the grey character, 48E0h entered matches 4800h taken, but not the other way
    // round.
    return entered == taken ||
           (scan_of(entered) == scan_of(taken) && character_of(entered) == pc::grey_key_character &&
            character_of(taken) == 0);
}

void KeyLabels::entered(std::uint16_t word, std::string label) {
    labels_.push_back({word, std::move(label)});
    if (labels_.size() > most_labels) {
        labels_.pop_front();
    }
}

std::optional<std::string> KeyLabels::taken(std::uint16_t word) {
    // The search starts at the oldest label, so of two equal keys the one entered first is named.
    // Without a match the queue stays as it is.
    const auto found = std::find_if(labels_.begin(), labels_.end(), [word](const Label& label) {
        return same_key(label.word, word);
    });
    if (found == labels_.end()) {
        return std::nullopt;
    }
    std::string text = std::move(found->text);
    labels_.erase(labels_.begin(), found + 1);
    return text;
}

} // namespace frontend
