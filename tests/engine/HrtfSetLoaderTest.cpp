/*
 * Checks the way from a SOFA file to a set of head-related responses, and the refusals along it.
 * The first two tests hand a path to HrtfSetLoader::load; the third reads one file and passes
 * altered copies of its measurements straight to HrtfExtraction::extract. Both calls report
 * failure in their result, as an error text beside a set with no directions, and an empty error
 * means success.
 */
#include "BinauralRig.h"

#include "TemporaryFolder.h"
#include "hrtf/SofaFileReader.h"

#include <gtest/gtest.h>

#include <functional>

namespace Tavi::BinauralTesting
{
namespace
{

TEST (HrtfSetLoader, TheKemarFileGivesTheBuiltInTable)
{
    const auto loaded = HrtfSetLoader::load (TAVI_KEMAR_SOFA);
    ASSERT_EQ (loaded.error, "");
    const auto& builtIn = builtInSet();
    EXPECT_EQ (loaded.set.name, builtIn.name);
    EXPECT_EQ (loaded.set.sampleRate, 44100.0);
    EXPECT_EQ (loaded.set.length, 100);
    EXPECT_EQ (loaded.set.numDirections(), 72);
    // The comparisons are exact, so a change in the extraction that moves one float by its last
    // bit fails here until the built-in table agrees again.
    EXPECT_EQ (loaded.set.azimuths, builtIn.azimuths);
    EXPECT_EQ (loaded.set.interauralDelays, builtIn.interauralDelays);
    EXPECT_EQ (loaded.set.left, builtIn.left);
    EXPECT_EQ (loaded.set.right, builtIn.right);
    EXPECT_TRUE (builtIn.isConsistent());
}

TEST (HrtfSetLoader, FilesThatAreNoSetAreRefused)
{
    const auto folder = Testing::makeTemporaryFolder ("tavi-hrtf");
    // Stops the test before a case can write into a folder that was not created.
    ASSERT_TRUE (folder.isDirectory());

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        // A part of the expected error text, looked up with find, so the wording around it may
        // change.
        const char* says;
    };
    const Case cases[] {
        { "missing.sofa", [] (const juce::File&) {}, "does not exist" },
        { "folder.sofa", [] (const juce::File& f) { f.createDirectory(); }, "Not a regular file" },
        { "empty.sofa", [] (const juce::File& f) { f.create(); }, "empty" },
        { "text.sofa", [] (const juce::File& f) { f.replaceWithText ("Not a set of head-related responses.\n"); }, "Not a SOFA file" },
        { "damaged.sofa", [] (const juce::File& f) {
              // The HDF5 signature, then noise.
              juce::MemoryBlock bytes ("\x89HDF\r\n\x1a\n", 8);
              // The fixed seed gives the same noise on every run, so a failure can be repeated.
              juce::Random random (3);
              // With the 8 signature bytes the file comes to 4104 bytes.
              for (int i = 0; i < 4096; ++i)
              {
                  const auto b = static_cast<char> (random.nextInt (256));
                  bytes.append (&b, 1);
              }
              f.replaceWithData (bytes.getData(), bytes.getSize());
          }, "Not a SOFA file" },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.name);
        c.make (file);
        const auto result = HrtfSetLoader::load (file.getFullPathName().toStdString());
        // A failed EXPECT lets the loop go on, so the later cases still run and the folder is
        // still deleted.
        EXPECT_NE (result.error.find (c.says), std::string::npos) << c.name << ": " << result.error;
        EXPECT_EQ (result.set.numDirections(), 0) << c.name;
    }
    folder.deleteRecursively();
}

TEST (HrtfSetLoader, MeasurementsThatCannotBeRenderedAreRefused)
{
    const auto file = SofaFileReader::read (TAVI_KEMAR_SOFA);
    ASSERT_EQ (file.error, "");
    const auto& kemar = file.measurements;

    struct Case
    {
        const char* what;
        std::function<void (SofaMeasurements&)> spoil;
        const char* says;
    };
    // The first two cases keep numReceivers and numTaps in step with the responses they rebuild,
    // so the sizes still agree and the refusal is about the count itself. The last case does the
    // opposite: it drops a direction and leaves its responses in place.
    const Case cases[] {
        { "one receiver", [] (SofaMeasurements& m) {
              std::vector<float> left;
              // Collects receiver 0 of every direction in a separate vector, so m.response still
              // sees the old layout while the loop runs.
              for (size_t i = 0; i < m.directions.size(); ++i)
                  left.insert (left.end(), m.response (static_cast<int> (i), 0), m.response (static_cast<int> (i), 0) + m.numTaps);
              m.responses = left;
              m.numReceivers = 1;
          }, "two receivers" },
        { "2048 taps", [] (SofaMeasurements& m) {
              std::vector<float> longer;
              for (size_t k = 0; k < m.directions.size() * 2; ++k)
              {
                  longer.insert (longer.end(), m.responses.begin() + static_cast<long> (k) * m.numTaps, m.responses.begin() + static_cast<long> (k + 1) * m.numTaps);
                  // Pads each response with zeros to 2048 values. The loop steps through the old
                  // data by m.numTaps, so that field may change only after it.
                  longer.insert (longer.end(), static_cast<size_t> (2048 - m.numTaps), 0.0f);
              }
              m.responses = longer;
              m.numTaps = 2048;
          }, "up to 1024 taps" },
        { "nothing at elevation 0", [] (SofaMeasurements& m) {
              for (auto& d : m.directions)
                  d.elevation = d.elevation > -5.0f && d.elevation < 5.0f ? 10.0f : d.elevation;
          }, "no measurements at elevation 0" },
        { "only the front half", [] (SofaMeasurements& m) {
              // Lifts the directions strictly between 90 and 270 degrees off the plane. Those at
              // exactly 90 and 270 stay, which leaves a gap of 180 degrees behind.
              for (auto& d : m.directions)
                  if (d.azimuth > 90.0f && d.azimuth < 270.0f)
                      d.elevation = 40.0f;
          }, "does not cover the horizontal plane" },
        { "no sample rate", [] (SofaMeasurements& m) { m.sampleRate = 0.0; }, "sample rate" },
        { "a value that is not a number", [] (SofaMeasurements& m) { m.responses[1000] = std::nanf (""); }, "not numbers" },
        { "directions and responses disagree", [] (SofaMeasurements& m) { m.directions.pop_back(); }, "damaged" },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each case, so the damage done by one does not reach the next or the
        // untouched extraction below.
        auto spoilt = kemar;
        c.spoil (spoilt);
        const auto result = HrtfExtraction::extract (spoilt);
        EXPECT_NE (result.error.find (c.says), std::string::npos) << c.what << ": " << result.error;
        EXPECT_EQ (result.set.numDirections(), 0) << c.what;
    }

    // Untouched, the same measurements make a set that covers the circle in 5 degree steps.
    const auto fine = HrtfExtraction::extract (kemar);
    EXPECT_EQ (fine.error, "");
    EXPECT_EQ (fine.set.azimuths.front(), 0.0f);
    // 72 steps of 5 degrees start at 0 and end at 71 * 5 = 355; 360 would repeat the front.
    EXPECT_EQ (fine.set.azimuths.back(), 355.0f);
}

} // namespace
} // namespace Tavi::BinauralTesting
