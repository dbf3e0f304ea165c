// Start-up of the helper: folders, memory, option defaults, this machine's speed, the local book and
// the expert tables, before the first line is read.
#pragma once

namespace helper {

constexpr int kHashKb = 16384;
constexpr int kCalibrationMs = 500;

// 1 on success, -1 when memory for the search, the book buffer, the transposition tables or the
// helper cache could not be had. programPath: the first argument (used when /proc/self/exe fails).
int InitializeHelper(const char *programPath);

// Opens the first local book of the candidates (the user's in the books folder, the shipped one in
// the working folder, beside the program's data root) that opens for reading.
void OpenFirstLocalBook();

// The folder the shipped book is looked for in: the data root of the program folder.
void ShippedBookFolder(char *out, int size);

} // namespace helper
