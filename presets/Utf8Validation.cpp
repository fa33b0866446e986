/*
 * Walks the bytes one character at a time, taking each length from the lead byte, and stops at the
 * start of the first character that is malformed, cut short or NUL.
 */
#include "presets/Utf8Validation.h"

namespace Tavi
{

std::size_t validUtf8Prefix (const unsigned char* p, std::size_t n)
{
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned c = p[i];
        std::size_t extra = 0;
        if (c == 0)
            return i;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3;
        else
            return i;
        // The bounds test comes before the read, and passing this loop makes p[i + 1] readable
        // below. A final E2 82 returns the index of E2.
        for (std::size_t k = 1; k <= extra; ++k)
            if (i + k >= n || (p[i + k] & 0xc0) != 0x80)
                return i;
        // No overlong three- or four-byte forms, surrogates or code points past U+10FFFF.
        if ((c == 0xe0 && p[i + 1] < 0xa0) || (c == 0xed && p[i + 1] >= 0xa0) || (c == 0xf0 && p[i + 1] < 0x90)
            || (c == 0xf4 && p[i + 1] >= 0x90))
            return i;
        i += extra + 1;
    }
    return i;
}

} // namespace Tavi
