#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined(__SSE2__)
 #include <xmmintrin.h>
#endif

namespace Tavi
{

// Denormals flushed to zero (and read as zero) for a scope, as juce::ScopedNoDenormals does,
// but the control register is written only when the thread does not flush them already: most
// hosts set the flags on their audio threads, and a write of the register stalls the pipeline.
class NoDenormalsScope
{
public:
#if defined(__SSE2__)
    static constexpr unsigned int flags = 0x8040; // flush to zero, denormals are zero

    NoDenormalsScope() noexcept : previous (_mm_getcsr())
    {
        if ((previous & flags) != flags)
            _mm_setcsr (previous | flags);
    }
    ~NoDenormalsScope()
    {
        if ((previous & flags) != flags)
            _mm_setcsr (previous);
    }

private:
    const unsigned int previous;
#else
private:
    juce::ScopedNoDenormals scope;
#endif

public:
    NoDenormalsScope (const NoDenormalsScope&) = delete;
    NoDenormalsScope& operator= (const NoDenormalsScope&) = delete;
};

} // namespace Tavi
