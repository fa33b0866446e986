#pragma once

#include "bench/BenchRow.h"

#include <vector>

namespace Tavi::Bench
{

// One sample rate and block size of the matrix.
struct Format
{
    double rate;
    int block;
};

// The rates and blocks a run covers: all of them, only 48 kHz / 512 (quick), or 48 and 96 kHz
// at 512 (heavy).
std::vector<Format> formatsToRun (bool quick, bool heavyOnly);

// The formats with every block size replaced by `block`, each rate once.
std::vector<Format> withBlockSize (const std::vector<Format>& formats, int block);

// The Tavi settings a run covers: every mode, single/dual, crossover and air on/off (and the
// heaviest of them with the binaural head model), or only the heaviest rows of every mode
// (crossover and air), single and dual, with the knob LFOs off and running, in both head models.
std::vector<TaviSettings> taviMatrix (bool heavyOnly);

// The number of Tavi rows of the whole matrix.
size_t fullMatrixRowCount();

} // namespace Tavi::Bench
