#pragma once
// The target drive from the command tail or the prompt's answer.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace setup {

// Searched only as a whole string, so only what a tail may contain matters (some separators
// are full stops).
inline constexpr std::string_view drive_list =
    "C,D,E,F,G,H,I,J,K,L,M,N,O,P,Q,R,S,T,U,V.W.X,Y,Z.C:,D:,E:,F:,G:,H:,I:,J:,K:,L:,M:,N:,O:,P:,"
    "Q:,R:,S:,T:,U:,V:.W:.X:,Y:,Z:";

// The command tail as the installer reads it: leading blanks skipped, a to z in capitals,
// trailing blanks kept.
std::string normalised_command_tail(std::string_view raw_tail);

// The tail with its blanks trimmed when it occurs in the drive list (an empty tail counts as
// found and gives an empty string, which means "ask"); nullopt when it does not occur.
std::optional<std::string> drive_from_command_tail(std::string_view tail);

// The first character, in capitals, and a colon; a colon alone for an empty answer.
std::string target_drive_string(std::string_view answer);

// The command tail DOS builds for words typed after a program's name: each word after a blank.
std::string dos_command_tail(std::span<const std::string> words);

} // namespace setup
