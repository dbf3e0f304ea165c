// The private half of the local book's key (see makebookkey.py): only the book writer enciphers.
#pragma once

#include <cstdint>

namespace helper {

constexpr uint32_t kBookPrivateExponent[5] = {0xbaf61401, 0x76ea76f8, 0xc7e0c7d4, 0xf2044507, 0xc93fb20b};

} // namespace helper
