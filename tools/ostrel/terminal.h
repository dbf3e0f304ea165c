// The two questions the tool asks on standard output, answered by one line of standard input.
#pragma once

#include <optional>
#include <string>

namespace ostrel::archive {

// Yes when `path` does not exist; otherwise asks and takes a line starting with y or Y as yes.
bool ask_override_file(const std::string &path);

// Prints "Password:" and reads one line without its line end, with echo off when standard
// input is a terminal. Nothing when no line could be read. The caller wipes the result.
std::optional<std::string> ask_password();

// Overwrites a secret in place before its memory is released.
void wipe(std::string &secret);

} // namespace ostrel::archive
