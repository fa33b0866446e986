/*
 * Two hosts load the same plug-in and share one JUCE event loop, whose descriptors are registered
 * with one host at a time; destroying the first instance must hand them to the second, whose own
 * timer keeps running.
 */
#include "formats/ClapTestHost.h"

#include <gtest/gtest.h>

namespace Tavi::Testing
{

TEST (ClapEventLoop, DescriptorsMoveToTheNextInstanceWhenTheFirstGoes)
{
    ClapTestHost first (TAVI_CLAP_PATH), second (TAVI_CLAP_PATH);
    ASSERT_TRUE (first.isLoaded() && second.isLoaded());
    const auto* a = first.create ("audio.tobrel.tavi");
    const auto* b = second.create ("audio.tobrel.tavi");
    ASSERT_TRUE (a->init (a) && b->init (b));

    EXPECT_FALSE (first.fds.empty());
    EXPECT_TRUE (second.fds.empty()) << "JUCE is shared: one host runs its descriptors";
    EXPECT_EQ (first.timers.size(), 1u);
    EXPECT_EQ (second.timers.size(), 1u);

    // A copy, because destroy empties first.fds before the sizes are compared.
    const auto owned = first.fds;
    first.destroy();
    EXPECT_TRUE (first.fds.empty());
    EXPECT_TRUE (first.timers.empty());
    EXPECT_EQ (second.fds.size(), owned.size());

    second.pump (std::chrono::milliseconds (30));
    EXPECT_GT (second.timerCallbacks, 0);
}

} // namespace Tavi::Testing
