/*
 * Loads a SOFA file through libmysofa and copies what the renderer needs into plain
 * SofaMeasurements, or returns a sentence saying why not. Checks on the path and size come before
 * the library opens the file, and checks on dimensions and array sizes come before anything is
 * copied. The directions are converted to spherical coordinates before they are read out. The
 * library's object lives only for the duration of the call, so the result holds copies and no
 * pointers into it.
 */
#include "hrtf/SofaFileReader.h"

#include <mysofa.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Tavi
{

namespace
{
    // Lets the unique_ptr release the library's object on every return path, including the many
    // refusals after loading.
    struct HrtfDeleter
    {
        void operator() (MYSOFA_HRTF* h) const noexcept { mysofa_free (h); }
    };

    // Walks the linked list and returns the first value with a matching name, or an empty string.
    // Entries with a null name or value are skipped, since building a string from null is
    // undefined.
    std::string attribute (MYSOFA_ATTRIBUTE* list, const char* name)
    {
        for (auto* a = list; a != nullptr; a = a->next)
            if (a->name != nullptr && a->value != nullptr && std::string (a->name) == name)
                return a->value;
        return {};
    }

    // A database name counts only together with a listener name; without a listener name the file
    // name without its extension is used.
    std::string nameOf (const MYSOFA_HRTF& h, const std::filesystem::path& path)
    {
        const auto database = attribute (h.attributes, "DatabaseName");
        const auto listener = attribute (h.attributes, "ListenerShortName");
        if (! database.empty() && ! listener.empty())
            return database + " " + listener;
        if (! listener.empty())
            return listener;
        return path.stem().string();
    }

    // The receiver further to the left (+y in SOFA's listener coordinates); receiver 0 when
    // the positions do not tell.
    int leftReceiverOf (const MYSOFA_HRTF& h)
    {
        if (h.ReceiverPosition.values == nullptr || h.ReceiverPosition.elements < 6)
            return 0;
        const float y0 = h.ReceiverPosition.values[1], y1 = h.ReceiverPosition.values[4];
        return std::isfinite (y0) && std::isfinite (y1) && y1 > y0 ? 1 : 0;
    }

    std::string loadError (int err)
    {
        switch (err)
        {
            case MYSOFA_NO_MEMORY: return "The SOFA file is too large to load.";
            case MYSOFA_READ_ERROR: return "The file could not be read.";
            default: return "Not a SOFA file, or a damaged one (libmysofa error " + std::to_string (err) + ").";
        }
    }
} // namespace

SofaFileReader::Result SofaFileReader::read (const std::string& pathText)
{
    Result result;
    const std::filesystem::path path (pathText);
    std::error_code ec;

    if (! std::filesystem::exists (path, ec))
        return { {}, "The file does not exist: " + pathText };
    if (! std::filesystem::is_regular_file (path, ec))
        return { {}, "Not a regular file: " + pathText };
    // The error_code overload reports failure through ec instead of throwing, so ec has to be
    // tested before the size means anything.
    const auto bytes = std::filesystem::file_size (path, ec);
    if (ec || bytes == 0)
        return { {}, "The file is empty or cannot be read: " + pathText };
    if (bytes > static_cast<std::uintmax_t> (SofaLimits::maxFileBytes))
        return { {}, "The file is too large for a head-related response set (over 256 MB)." };

    int err = MYSOFA_OK;
    std::unique_ptr<MYSOFA_HRTF, HrtfDeleter> hrtf (mysofa_load (pathText.c_str(), &err));
    if (hrtf == nullptr || err != MYSOFA_OK)
        return { {}, loadError (err) };

    auto& h = *hrtf;
    if (h.R != SofaLimits::receivers)
        return { {}, "The set needs two receivers (left and right ear); this file has " + std::to_string (h.R) + "." };
    if (h.E != 1)
        return { {}, "The set needs one emitter per measurement; this file has " + std::to_string (h.E) + "." };
    // Bounding N here also keeps the later cast to int in range.
    if (h.N < 1 || h.N > static_cast<unsigned> (SofaLimits::maxTaps))
        return { {}, "Responses of up to " + std::to_string (SofaLimits::maxTaps) + " taps are supported; this file has "
                         + std::to_string (h.N) + "." };
    // One full response per measurement and receiver, and three coordinates per measurement, are
    // what the copies below and SofaMeasurements::response() index by.
    if (h.M < 1 || h.DataIR.values == nullptr || h.DataIR.elements != h.M * h.R * h.N
        || h.SourcePosition.values == nullptr || h.SourcePosition.elements != h.M * 3)
        return { {}, "The SOFA file is damaged: its measurements and directions do not match." };
    // The range test is written as a negated "inside" so that a NaN rate, for which both
    // comparisons are false, is refused too.
    if (h.DataSamplingRate.values == nullptr || h.DataSamplingRate.elements < 1
        || ! (h.DataSamplingRate.values[0] >= SofaLimits::minSampleRate && h.DataSamplingRate.values[0] <= SofaLimits::maxSampleRate))
        return { {}, "The SOFA file has no usable sample rate." };

    if (const int check = mysofa_check (&h); check != MYSOFA_OK)
        return { {}, "Not a SOFA set of free-field impulse responses (libmysofa error " + std::to_string (check) + ")." };
    mysofa_tospherical (&h);

    auto& m = result.measurements;
    m.name = nameOf (h, path);
    m.sampleRate = h.DataSamplingRate.values[0];
    m.numReceivers = static_cast<int> (h.R);
    m.numTaps = static_cast<int> (h.N);
    m.leftReceiver = leftReceiverOf (h);
    m.responses.assign (h.DataIR.values, h.DataIR.values + h.DataIR.elements);

    m.directions.resize (h.M);
    for (unsigned i = 0; i < h.M; ++i)
    {
        const float* p = h.SourcePosition.values + 3 * i;
        m.directions[i] = { p[0], p[1], p[2] };
    }

    // Delays are given once for every measurement (I x R) or per measurement (M x R).
    if (h.DataDelay.values != nullptr && (h.DataDelay.elements == h.R || h.DataDelay.elements == h.M * h.R))
    {
        m.delays.resize (static_cast<size_t> (h.M) * h.R);
        // With two receivers, entry 5 is measurement 2, receiver 1: a shared pair supplies its
        // value 1, a full table its value 5. Any other element count leaves delays empty, which
        // delay() reads as zero.
        for (size_t i = 0; i < m.delays.size(); ++i)
            m.delays[i] = h.DataDelay.values[h.DataDelay.elements == h.R ? i % h.R : i];
    }

    return result;
}

} // namespace Tavi
