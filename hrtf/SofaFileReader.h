#pragma once

#include "hrtf/SofaMeasurements.h"

#include <string>

namespace Tavi
{

// Reads a SOFA file (AES69, free-field impulse responses) with libmysofa. Any thread but the
// audio thread; no framework, so the build-time generator uses it too.
class SofaFileReader
{
public:
    struct Result
    {
        SofaMeasurements measurements;
        std::string error; // empty on success, else a sentence for the user
    };

    static Result read (const std::string& path);
};

} // namespace Tavi
