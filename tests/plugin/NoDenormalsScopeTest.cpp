#include "plugin/NoDenormalsScope.h"

#include <gtest/gtest.h>

#include <limits>

#if defined(__SSE2__)

namespace Tavi::Testing
{

namespace
{
    // A product whose result is a denormal, through memory so that it is computed at run time.
    float denormalProduct()
    {
        volatile float tiny = std::numeric_limits<float>::min();
        volatile float half = 0.5f;
        return tiny * half;
    }

    class ControlRegister
    {
    public:
        ControlRegister() : saved (_mm_getcsr()) {}
        ~ControlRegister() { _mm_setcsr (saved); }

    private:
        const unsigned int saved;
    };
} // namespace

// Inside the scope denormals are flushed whatever the thread had; afterwards the thread has its
// own flags again, the ones the scope found or the ones it set (nothing else is touched).
TEST (NoDenormalsScope, FlushesInsideAndLeavesTheThreadsFlagsAsTheyWere)
{
    const ControlRegister restoreAtEnd;
    constexpr auto flags = NoDenormalsScope::flags;
    const unsigned int roundingUp = 0x4000; // another field of the register, kept through the scope
    const unsigned int exceptionFlags = 0x3f; // sticky: the denormal product raises some
    for (const unsigned int before : { 0u, flags, flags & 0x8000u, flags & 0x0040u })
    {
        const auto start = (_mm_getcsr() & ~(flags | 0x6000u | exceptionFlags)) | roundingUp | before;
        _mm_setcsr (start);
        {
            const NoDenormalsScope scope;
            EXPECT_EQ (_mm_getcsr() & flags, flags) << before;
            EXPECT_EQ (_mm_getcsr() & 0x6000u, roundingUp) << before;
            EXPECT_EQ (denormalProduct(), 0.0f) << before;
        }
        EXPECT_EQ (_mm_getcsr() & ~exceptionFlags, start) << before;
    }

    _mm_setcsr (_mm_getcsr() & ~flags);
    EXPECT_GT (denormalProduct(), 0.0f) << "without the scope, the product is a denormal";
}

} // namespace Tavi::Testing

#endif
