#pragma once
// Password hashes for the program: salted Argon2id strings (libsodium's crypto_pwhash_str), so
// that a program keeps only the hash and never the clear text.
#include <string>
#include <string_view>

namespace runtime {

// The hash string (with its algorithm, limits and salt); empty when the hash could not be made
// (no memory for it).
std::string password_hash(std::string_view clear_text);
// False as well for a text that is no hash string.
bool password_matches(std::string_view clear_text, std::string_view hash);

} // namespace runtime
