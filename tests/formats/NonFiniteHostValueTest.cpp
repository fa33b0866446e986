/*
 * Feeds NaN and both infinities to each parameter of the built VST3 and CLAP plug-ins and checks
 * that neither the audio nor the saved state picks them up. Both tests loop over parameters and
 * bad values, push random noise through a block that carries the value, then scan the output and
 * the state bytes. The instance is kept for the whole test, so damage from one value would also
 * show in the rounds after it.
 */
#include "params/ParameterTable.h"
#include "formats/ClapPluginFixture.h"
#include "formats/Vst3TestHost.h"
#include "support/FiniteState.h"

#include <clap/ext/state.h>

#include <cmath>
#include <limits>

namespace Tavi::Testing
{
namespace
{

const double nonFinite[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };

bool finite (const float* samples, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (! std::isfinite (samples[i]))
            return false;
    return true;
}

// VST3: each parameter gets a value that is not finite from the host (through the processor's
// parameter changes and the edit controller), one block of noise later the output is finite,
// the saved component state holds finite values, and a finite value afterwards is taken.
TEST (NonFiniteHostValues, Vst3)
{
    auto instance = loadTaviVst3 (48000.0, 256);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 256);
    auto& parameters = instance->getParameters();
    ASSERT_GE (parameters.size(), Tavi::numParameters);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random (3);
    const auto block = [&] {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        instance->processBlock (buffer, midi);
        return finite (buffer.getReadPointer (0), 256) && finite (buffer.getReadPointer (1), 256);
    };

    for (int index = 0; index < Tavi::numParameters; ++index)
        for (const double bad : nonFinite)
        {
            SCOPED_TRACE (parameters[index]->getName (100).toStdString() + " = " + std::to_string (bad));
            // A block before the bad value shows that the output was still finite, which ties a
            // later failure to this value.
            ASSERT_TRUE (block());
            parameters[index]->setValue ((float) bad);
            EXPECT_TRUE (block()) << "finite output in the block that carries the value";
            // A second block catches a bad value that reached the processor's memory and only
            // shows afterwards.
            EXPECT_TRUE (block());
            const auto state = componentState (*instance);
            EXPECT_EQ (nonFiniteStateValues (state.getData(), state.getSize()), "");

            parameters[index]->setValue (0.37f);
            EXPECT_TRUE (block());
        }
    instance->releaseResources();
}

// CLAP: the same through parameter events in the process call.
class NonFiniteClapValues : public ClapPluginFixture
{
};

TEST_F (NonFiniteClapValues, Clap)
{
    activate (256);
    const auto* state = host.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    ASSERT_NE (state, nullptr);

    ClapStereoBlock block (256, 2);
    juce::Random random (4);
    const auto process = [&] (const ClapInputEvents& in) {
        for (auto& channel : block.input)
            for (auto& s : channel)
                s = random.nextFloat() - 0.5f;
        ClapOutputEvents out;
        EXPECT_EQ (host.process (block, 256, &in, &out), CLAP_PROCESS_CONTINUE);
        return finite (block.output[0].data(), 256) && finite (block.output[1].data(), 256);
    };

    std::vector<clap_id> ids;
    for (const auto& row : Tavi::parameterTable)
        ids.push_back (row.clapId);
    for (const clap_id id : ids)
        for (const double bad : nonFinite)
        {
            SCOPED_TRACE ("CLAP id " + std::to_string (id) + " = " + std::to_string (bad));
            // Read before the event is sent, because the CLAP build must ignore the bad value and
            // keep exactly this one.
            double before = 0.0;
            ASSERT_TRUE (params->get_value (plugin, id, &before));
            ClapInputEvents in;
            in.addParamValue (id, bad, 100);
            EXPECT_TRUE (process (in));
            EXPECT_EQ (valueOf (id), before);

            std::vector<char> bytes;
            // CLAP takes a plain function pointer, so the lambda captures nothing and reaches the
            // vector through ctx. Returning the full size reports that all bytes were written.
            clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                auto& out = *static_cast<std::vector<char>*> (s->ctx);
                out.insert (out.end(), (const char*) data, (const char*) data + size);
                return (int64_t) size;
            } };
            ASSERT_TRUE (state->save (plugin, &stream));
            EXPECT_EQ (nonFiniteStateValues (bytes.data(), bytes.size()), "");
        }
}

} // namespace
} // namespace Tavi::Testing
