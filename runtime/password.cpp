/*
 * Makes and checks password hash strings through libsodium, starting the library on demand before
 * either operation.
 */
#include "runtime/password.hpp"

#include <sodium.h>

namespace runtime {

namespace {

// sodium_init may run any number of times; after the first it only reports success.
bool sodium_ready() {
    return sodium_init() >= 0;
}

} // namespace

std::string password_hash(std::string_view clear_text) {
    char hash[crypto_pwhash_STRBYTES];
    if (!sodium_ready() || crypto_pwhash_str(hash, clear_text.data(), clear_text.size(),
                                             crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                             crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return hash;
}

bool password_matches(std::string_view clear_text, std::string_view hash) {
    // A hash string and its closing zero fit in crypto_pwhash_STRBYTES, so a text of that size or
    // more cannot be one.
    if (!sodium_ready() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    // The library reads up to a closing zero, which a string_view need not have.
    const std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), clear_text.data(), clear_text.size()) == 0;
}

} // namespace runtime
