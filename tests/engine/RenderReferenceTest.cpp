// The engine's output against stored renders of the same cases: every mode at its heaviest
// settings (single and dual, 48 and 96 kHz) and every factory preset, on seeded noise, compared
// over a window in steady state. The file holds the renders of the scalar double-precision
// engine that the vector paths replaced; TAVI_WRITE_REFERENCE_RENDERS=FILE writes them anew.

#include "EngineRig.h"

#include "presets/FactoryPreset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace Tavi::EngineTesting
{
namespace
{

// The count is the same at 96 kHz, where the render lasts 0.25 s.
constexpr int renderLength = 24000; // 0.5 s at 48 kHz
// The window must end inside the render: 20480 + 512 = 20992 of 24000 samples. It starts 427 ms in
// at 48 kHz and 213 ms in at 96 kHz, because the rigs are not settled first and their start-up
// ramps have to be over.
constexpr int windowStart = 20480, windowLength = 512;
constexpr double largestRelativeRms = 1.0e-5;
constexpr char magic[8] { 'T', 'A', 'V', 'I', 'R', 'E', 'F', '1' };

struct RenderCase
{
    std::string name;
    EngineSettings settings;
    double sampleRate;
};

EngineSettings heaviest (int mode, bool dual)
{
    auto s = neutralSettings();
    s.mode = mode;
    s.freeHz = 1.3f;
    s.depth = s.doppler = s.radius = s.mix = s.air = 1.0f;
    s.monoBassHz = 110.0f;
    s.dualMode = dual;
    s.reactOn = dual; // the follower's push on half of the cases
    s.manualX = 0.3f;
    s.manualY = -0.2f;
    return s;
}

// The order matters: stored windows are matched to cases by index, and the name hash guards that
// match. A case whose settings change under the same name passes the hash check and shows up as a
// render error instead.
std::vector<RenderCase> renderCases()
{
    std::vector<RenderCase> cases;
    for (int mode = 0; mode < numMotionModes; ++mode)
    {
        cases.push_back ({ "mode " + std::to_string (mode) + " single", heaviest (mode, false), 48000.0 });
        cases.push_back ({ "mode " + std::to_string (mode) + " dual", heaviest (mode, true), 48000.0 });
        cases.push_back ({ "mode " + std::to_string (mode) + " dual 96 kHz", heaviest (mode, true), 96000.0 });
    }
    for (const auto& preset : makeFactoryBank())
        cases.push_back ({ preset.name.toStdString(), preset.settings, 48000.0 });
    return cases;
}

// The window of one case's render, left then right.
std::vector<float> renderWindow (const RenderCase& c)
{
    // A new rig for each case, so no audio or motion state carries over from the case before it.
    EngineRig rig (c.sampleRate);
    rig.settings = c.settings;
    const auto out = rig.render (noise (renderLength, 0.5f, 7));
    std::vector<float> window (out.left.begin() + windowStart, out.left.begin() + windowStart + windowLength);
    window.insert (window.end(), out.right.begin() + windowStart, out.right.begin() + windowStart + windowLength);
    return window;
}

// The unsigned product wraps around, which is part of the hash. Passing an earlier result as hash
// continues it over more data.
std::uint64_t fnv1a (const void* data, size_t size, std::uint64_t hash = 14695981039346656037ull)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const unsigned char*> (data)[i]) * 1099511628211ull;
    return hash;
}

// The file: magic, case count, window length, then per case its name's hash and the window's
// floats; last, the FNV-1a hash of everything before it.
struct ReferenceFile
{
    std::vector<std::uint64_t> nameHashes;
    std::vector<std::vector<float>> windows;

    // Appends to the two vectors, so it needs a fresh object. The checks all come before the first
    // append: a refused file leaves both vectors empty.
    bool read (const char* path)
    {
        std::ifstream in (path, std::ios::binary);
        std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        // The smallest file accepted has no cases: 16 bytes of header and 8 of hash. The test also
        // keeps the subtractions of 8 below from wrapping on a short file.
        if (bytes.size() < sizeof (magic) + 16 || std::memcmp (bytes.data(), magic, sizeof (magic)) != 0)
            return false;
        std::uint64_t stored;
        std::memcpy (&stored, bytes.data() + bytes.size() - 8, 8);
        if (fnv1a (bytes.data(), bytes.size() - 8) != stored)
            return false;

        std::int32_t count, length;
        // Numbers are copied in the machine's own byte order, just as write stores them.
        std::memcpy (&count, bytes.data() + 8, 4);
        std::memcpy (&length, bytes.data() + 12, 4);
        // One case takes 8 bytes of name hash and two channels of floats: 8 + 4 x 2 x 512 = 4104.
        // A negative length wraps to a huge value here, but the length test comes first in the
        // condition below and refuses it.
        const size_t caseBytes = 8 + 4 * 2 * static_cast<size_t> (length);
        if (length != windowLength || count < 0 || bytes.size() != 16 + caseBytes * static_cast<size_t> (count) + 8)
            return false;
        for (size_t i = 0, at = 16; i < static_cast<size_t> (count); ++i, at += caseBytes)
        {
            nameHashes.emplace_back();
            std::memcpy (&nameHashes.back(), bytes.data() + at, 8);
            windows.emplace_back (2 * static_cast<size_t> (length));
            std::memcpy (windows.back().data(), bytes.data() + at + 8, caseBytes - 8);
        }
        return true;
    }

    static bool write (const char* path, const std::vector<RenderCase>& cases)
    {
        std::string bytes (magic, sizeof (magic));
        const auto append = [&bytes] (const void* p, size_t n) { bytes.append (static_cast<const char*> (p), n); };
        const std::int32_t count = static_cast<std::int32_t> (cases.size()), length = windowLength;
        append (&count, 4);
        append (&length, 4);
        for (const auto& c : cases)
        {
            const auto nameHash = fnv1a (c.name.data(), c.name.size());
            const auto window = renderWindow (c);
            append (&nameHash, 8);
            append (window.data(), window.size() * sizeof (float));
        }
        // Taken before it is appended itself, so it covers exactly the bytes that read hashes
        // again.
        const auto hash = fnv1a (bytes.data(), bytes.size());
        append (&hash, 8);
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
        return out.good();
    }
};

// Error energy over reference energy, so loud and quiet cases meet the same limit: a render whose
// samples are each off by 1e-5 of their value gives 1e-5 at any level. rendered must be at least
// as long as reference; both hold 1024 samples here.
double relativeRms (const std::vector<float>& rendered, const std::vector<float>& reference)
{
    double error = 0.0, level = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        const double d = static_cast<double> (rendered[i]) - reference[i];
        error += d * d;
        level += static_cast<double> (reference[i]) * reference[i];
    }
    return std::sqrt (error / level);
}

TEST (RenderReference, EveryModeAndFactoryPresetMatchesTheStoredRenders)
{
    const auto cases = renderCases();
    if (const char* out = std::getenv ("TAVI_WRITE_REFERENCE_RENDERS"))
    {
        ASSERT_TRUE (ReferenceFile::write (out, cases));
        // The skip returns from the test, so a file just written is not compared with itself.
        GTEST_SKIP() << "wrote " << out;
    }

    ReferenceFile file;
    ASSERT_TRUE (file.read (TAVI_REFERENCE_RENDERS)) << "missing or damaged: " << TAVI_REFERENCE_RENDERS;
    // Equal counts keep the indexing by case in the loop below within the file's vectors.
    ASSERT_EQ (file.windows.size(), cases.size());

    double worst = 0.0;
    std::string worstName;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        ASSERT_EQ (file.nameHashes[i], fnv1a (cases[i].name.data(), cases[i].name.size())) << "the case list changed";
        const double error = relativeRms (renderWindow (cases[i]), file.windows[i]);
        // A case over the limit does not stop the loop, so one run reports all such cases and the
        // true worst.
        EXPECT_LE (error, largestRelativeRms);
        // With >= the first case sets the name even when its error is exactly 0.
        if (error >= worst)
        {
            worst = error;
            worstName = cases[i].name;
        }
    }
    std::cout << "  largest relative RMS error " << worst << " (" << worstName << ")\n";
}

} // namespace
} // namespace Tavi::EngineTesting
