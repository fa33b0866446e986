#pragma once

#include "hrtf/HrtfExtraction.h"

#include <string>

namespace Tavi
{

// The sets the binaural head model renders: the built-in one (MIT KEMAR, normal pinna, from
// the table compiled into the module) and a user's SOFA file. Message thread (or any thread
// but the audio thread): both allocate, and reading a file takes a while.
class HrtfSetLoader
{
public:
    using Result = HrtfExtraction::Result;

    static HrtfSet builtIn();

    // Reads, checks and extracts a SOFA file. A refusal leaves `set` empty and says why in `error`.
    static Result load (const std::string& path);
};

} // namespace Tavi
