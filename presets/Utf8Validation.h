#pragma once

#include <cstddef>
#include <string_view>

namespace Tavi
{

// The length of the longest start of the bytes that is well-formed UTF-8 without NUL: no stray
// continuation byte, no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t validUtf8Prefix (const unsigned char* bytes, std::size_t size);

inline bool isValidUtf8 (std::string_view text)
{
    return validUtf8Prefix (reinterpret_cast<const unsigned char*> (text.data()), text.size()) == text.size();
}

} // namespace Tavi
