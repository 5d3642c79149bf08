#pragma once
// Memory-variable files (.MEM), as SAVE TO writes and RESTORE FROM reads them in the family's
// format: for each variable a 32-byte header (the name upper case in 11 bytes with its NUL, the
// type C3h/CEh/C4h/CCh for character, numeric, date, logical at byte 11, the length and
// decimals at bytes 16 and 17, a character value's length a word counting its NUL), then the
// data (characters with their NUL, numbers and dates as 8-byte IEEE doubles, a date as its
// Julian day, a logical as one byte); 1Ah after the last.
#include "runtime/value.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace runtime {

class Runtime;

struct MemoryVariable {
    std::string name;
    Value value;
};

// Only character, numeric, date and logical values are kept: other variables are left out.
std::string encode_memory_file(const std::vector<MemoryVariable>& variables);
// Throws RuntimeError ("damaged memory file ...") for bytes that are not such a file.
std::vector<MemoryVariable> decode_memory_file(std::string_view bytes);

// SAVE ALL LIKE / EXCEPT: a skeleton of * (any run) and ? (any one character), upper and
// lower case alike.
bool matches_skeleton(std::string_view name, std::string_view skeleton);
enum class SkeletonMatch { all, like, except };
std::vector<MemoryVariable> select_variables(const std::vector<MemoryVariable>& variables,
                                             SkeletonMatch match, std::string_view skeleton);

// The file name with .MEM added when it has no extension.
std::string memory_file_name(std::string_view name);

// Through DOS. Throws RuntimeError naming the file and DOS's error code when it cannot be
// written or read.
void save_memory_file(Runtime& runtime, std::string_view name,
                      const std::vector<MemoryVariable>& variables);
std::vector<MemoryVariable> restore_memory_file(Runtime& runtime, std::string_view name);

} // namespace runtime
