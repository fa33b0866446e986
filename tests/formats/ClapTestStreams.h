/*
 * Adapts one byte vector to CLAP's output and input stream callbacks, so a test can save plug-in
 * state and load it back. Both streams carry a pointer to the struct as their context, so it must
 * outlive them and stay at one address. Writes append to the bytes, reads advance the position,
 * and the two share the step limit.
 */
#pragma once

#include <clap/stream.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tavi::Testing
{

// A host stream over a byte vector, moving at most `step` bytes per call; -1 makes it fail.
struct ClapByteStream
{
    std::vector<char> bytes;
    size_t position = 0;
    int64_t step = 1 << 20;

    clap_ostream_t output()
    {
        return { this, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                 {
                     auto& self = *static_cast<ClapByteStream*> (s->ctx);
                     if (self.step < 0)
                         return -1;
                     const auto n = std::min<uint64_t> (size, (uint64_t) self.step);
                     self.bytes.insert (self.bytes.end(), (const char*) data, (const char*) data + n);
                     return (int64_t) n;
                 } };
    }

    clap_istream_t input()
    {
        return { this, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t
                 {
                     auto& self = *static_cast<ClapByteStream*> (s->ctx);
                     if (self.step < 0)
                         return -1;
                     // With 10 bytes held, position 8 and step 4, a request for 16 moves 2; the
                     // next returns 0, CLAP's end of stream.
                     const auto n = std::min<uint64_t> ({ size, (uint64_t) self.step, self.bytes.size() - self.position });
                     if (n > 0)
                         std::memcpy (data, self.bytes.data() + self.position, n);
                     self.position += n;
                     return (int64_t) n;
                 } };
    }
};

} // namespace Tavi::Testing
