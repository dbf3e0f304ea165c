// Archive names are stored in Windows-1252; everything else in the tool speaks UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ostrel::text {

// Every byte value maps to a character (WHATWG table), so decoding cannot fail.
std::string windows1252ToUtf8(std::span<const std::uint8_t> bytes);

} // namespace ostrel::text
