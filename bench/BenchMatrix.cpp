/*
 * Builds the lists of formats and Tavi settings that a benchmark run steps through. The two lists
 * are independent, and the full row count is the product of their sizes: for M modes there are 10
 * * M settings at 12 formats, so 120 * M rows.
 */
#include "bench/BenchMatrix.h"
#include "engine/Trajectories.h"

namespace Tavi::Bench
{

std::vector<Format> formatsToRun (bool quick, bool heavyOnly)
{
    // Tested first, so quick and heavy together give the single 48 kHz format.
    if (quick)
        return { { 48000.0, 512 } };
    if (heavyOnly)
        return { { 48000.0, 512 }, { 96000.0, 512 } };
    std::vector<Format> list;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 32, 128, 512, 2048 })
            list.push_back ({ rate, block });
    return list;
}

std::vector<Format> withBlockSize (const std::vector<Format>& formats, int block)
{
    std::vector<Format> list;
    // Compares with the last entry only, so formats of one rate must be adjacent, as formatsToRun
    // lists them: its 12 formats become 3.
    for (const auto& f : formats)
        if (list.empty() || list.back().rate != f.rate)
            list.push_back ({ f.rate, block });
    return list;
}

std::vector<TaviSettings> taviMatrix (bool heavyOnly)
{
    std::vector<TaviSettings> list;
    if (heavyOnly)
    {
        for (const bool binaural : { false, true })
            for (int mode = 0; mode < numMotionModes; ++mode)
                for (const bool lfos : { false, true })
                    for (const bool dual : { false, true })
                        list.push_back ({ mode, dual, true, true, lfos, binaural });
        return list;
    }
    // The LFO and head model fields are left out here and keep their defaults: LFOs on, classic
    // head.
    for (int mode = 0; mode < numMotionModes; ++mode)
        for (const bool dual : { false, true })
            for (const bool crossover : { true, false })
                for (const bool air : { false, true })
                    list.push_back ({ mode, dual, crossover, air });
    // The binaural head model in the heaviest rows only: its cost does not depend on the others.
    for (int mode = 0; mode < numMotionModes; ++mode)
        for (const bool dual : { false, true })
            list.push_back ({ mode, dual, true, true, true, true });
    return list;
}

size_t fullMatrixRowCount()
{
    return taviMatrix (false).size() * formatsToRun (false, false).size();
}

} // namespace Tavi::Bench
