/*
 * The allocation probe is checked from both sides: it must count heap calls made by the test and
 * by the loaded plug-in module on the current thread, and must leave out those of another thread.
 * Both tests skip where the probe cannot count.
 */
#include "formats/ClapAllocationProbe.h"
#include "formats/ClapPluginFixture.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <thread>

namespace Tavi::Testing
{

// The probe must see what it is there to catch, or a count of zero proves nothing.
TEST (ClapAllocationProbe, SeesNewMallocAndTheLoadedModule)
{
    if (! ClapAllocationProbe::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    {
        ClapAllocationProbe probe;
        auto* number = new int (3);
        asm volatile ("" : : "g"(number) : "memory"); // keep the compiler from eliding the pair
        delete number;
        juce::HeapBlock<float> heap (1000);
        asm volatile ("" : : "g"(heap.get()) : "memory");
        heap.free();
        // new and HeapBlock make one allocation each, delete and free one release each, hence 2
        // and 2. Both counts are read before the checks, so nothing the checks do can add to them.
        const int allocations = probe.allocations();
        const int deallocations = probe.deallocations();
        EXPECT_EQ (allocations, 2);
        EXPECT_EQ (deallocations, 2);
    }

    ClapTestHost host (TAVI_CLAP_PATH);
    ASSERT_TRUE (host.isLoaded());
    const auto* plugin = host.create ("audio.tobrel.tavi");
    ASSERT_TRUE (plugin != nullptr && plugin->init (plugin));
    const auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    char text[64] {};

    ClapAllocationProbe probe;
    ASSERT_TRUE (params->value_to_text (plugin, ClapIds::freeHz, 0.25, text, sizeof (text)));
    EXPECT_GT (probe.allocations(), 0) << "string work inside Tavi.clap allocates";
}

TEST (ClapAllocationProbe, CountsOnlyTheProbingThread)
{
    if (! ClapAllocationProbe::isAvailable())
        GTEST_SKIP() << "sanitizer build";

    ClapAllocationProbe probe;
    std::thread ([]
    {
        for (int i = 0; i < 100; ++i)
        {
            juce::HeapBlock<char> elsewhere (64);
            asm volatile ("" : : "g"(elsewhere.get()) : "memory");
        }
    }).join();
    // Creating the thread may allocate here, so the bound is not zero; counting the other thread's
    // 100 blocks would reach 100.
    EXPECT_LT (probe.allocations(), 100) << "only the thread's own start-up is counted here";
}

} // namespace Tavi::Testing
