// The vector kernels chosen at run time against the baseline, through the whole render: the
// same render on a processor without AVX2 (user-mode emulation of an SSE-only x86-64).

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tavi::ToolTests
{
namespace
{

juce::File emulator()
{
    for (const auto* folder : { "/usr/bin", "/usr/local/bin" })
        if (const juce::File f (juce::String (folder) + "/qemu-x86_64"); f.existsAsFile())
            return f;
    return {};
}

double relativeRmsError (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double error = 0.0, energy = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int n = 0; n < a.getNumSamples(); ++n)
        {
            const double d = (double) a.getSample (ch, n) - (double) b.getSample (ch, n);
            error += d * d;
            energy += (double) b.getSample (ch, n) * b.getSample (ch, n);
        }
    return std::sqrt (error / std::max (energy, 1.0e-30));
}

// The classic head model's kernels do the baseline's operations lane by lane: the renders are
// equal bit for bit. The binaural convolutions use fused multiply-adds with AVX2: equal within
// rounding.
TEST (RenderToolOnABaselineProcessor, RendersWhatTheVectorKernelsRender)
{
    const auto qemu = emulator();
    if (qemu == juce::File())
        GTEST_SKIP() << "qemu-x86_64 (Debian qemu-user) is not installed";

    ScratchFolder scratch;
    struct Case
    {
        const char* mode;
        bool dual, binaural;
        const char* rate;
    };
    for (const auto& c : { Case { "DRIFT", true, false, "48000" }, Case { "ORBIT", false, false, "96000" },
                           Case { "PENDULUM", true, false, "44100" }, Case { "ORBIT", true, true, "48000" } })
    {
        SCOPED_TRACE (juce::String (c.mode) + (c.dual ? " dual" : " single") + (c.binaural ? " binaural " : " classic ") + c.rate);
        const juce::StringArray args { "--generate", "noise", "--seconds", "0.5", "--rate", c.rate, "--preset", "0",
                                       "--set", juce::String ("mode=") + c.mode, "--set", "radius=1", "--set", "depth=1",
                                       "--set", "doppler=1", "--set", "air=1", "--set", "mix=1",
                                       "--set", c.dual ? "dualMode=on" : "dualMode=off",
                                       "--set", c.binaural ? "headModel=Binaural" : "headModel=Classic" };
        auto native = renderCommand (args);
        native.add (scratch.file ("native.wav").getFullPathName());
        auto baseline = renderCommand (args);
        baseline.add (scratch.file ("baseline.wav").getFullPathName());
        baseline.insert (0, "Nehalem"); // SSE4.2 at most: no AVX, AVX2 or FMA
        baseline.insert (0, "-cpu");
        baseline.insert (0, qemu.getFullPathName());

        ASSERT_EQ (runTool (native).exitCode, 0);
        const auto emulated = runTool (baseline);
        ASSERT_EQ (emulated.exitCode, 0) << emulated.output;

        const auto a = readAudio (scratch.file ("baseline.wav")), b = readAudio (scratch.file ("native.wav"));
        ASSERT_TRUE (a.ok && b.ok);
        ASSERT_EQ (a.samples.getNumSamples(), b.samples.getNumSamples());
        if (c.binaural)
        {
            EXPECT_LT (relativeRmsError (a.samples, b.samples), 1.0e-5);
        }
        else
        {
            juce::MemoryBlock emulatedBytes, nativeBytes;
            ASSERT_TRUE (scratch.file ("baseline.wav").loadFileAsData (emulatedBytes) && scratch.file ("native.wav").loadFileAsData (nativeBytes));
            EXPECT_TRUE (emulatedBytes == nativeBytes) << "the classic render differs from the vector kernels' bit for bit";
        }
    }
}

} // namespace
} // namespace Tavi::ToolTests
