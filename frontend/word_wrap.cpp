/*
 * Fills each line with as many words as fit: "ab cdefg" at width 4 gives "ab", "cdef", "g".
 */
#include "frontend/word_wrap.hpp"

#include <algorithm>

namespace frontend {

std::vector<std::string> wrap_words(std::string_view text, std::size_t width) {
    // At width 0 the cut below would take nothing off the word and never end.
    width = std::max<std::size_t>(width, 1);
    std::vector<std::string> lines{std::string()};
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t word_end = std::min(text.find(' ', at), text.size());
        std::string_view word = text.substr(at, word_end - at);
        // Passes the end after the last word, which ends the loop.
        at = word_end + 1;
        while (!word.empty()) {
            // Fetched anew each round, as emplace_back may move the strings.
            std::string& line = lines.back();
            const std::size_t gap = line.empty() ? 0 : 1;
            if (line.size() + gap + word.size() <= width) {
                line.append(gap, ' ').append(word);
                break;
            }
            if (!line.empty()) {
                lines.emplace_back();
                continue;
            }
            line = word.substr(0, width);
            word.remove_prefix(line.size());
            if (!word.empty()) {
                lines.emplace_back();
            }
        }
    }
    return lines;
}

} // namespace frontend
