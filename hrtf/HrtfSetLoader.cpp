/*
 * Fills an HrtfSet either by copying compiled-in tables or by passing a SOFA file through the
 * reader, then the extraction, then a consistency check, stopping at the first stage that refuses.
 */
#include "hrtf/HrtfSetLoader.h"

#include "hrtf/BuiltInHrtfData.h"
#include "hrtf/SofaFileReader.h"

namespace Tavi
{

HrtfSet HrtfSetLoader::builtIn()
{
    namespace data = BuiltInHrtfData;
    const auto taps = static_cast<size_t> (data::numDirections) * static_cast<size_t> (data::length);

    HrtfSet set;
    set.name = data::name;
    set.sampleRate = data::sampleRate;
    set.length = data::length;
    set.azimuths.assign (data::azimuths, data::azimuths + data::numDirections);
    set.interauralDelays.assign (data::interauralDelays, data::interauralDelays + data::numDirections);
    set.left.assign (data::left, data::left + taps);
    set.right.assign (data::right, data::right + taps);
    return set;
}

HrtfSetLoader::Result HrtfSetLoader::load (const std::string& path)
{
    const auto file = SofaFileReader::read (path);
    if (! file.error.empty())
        return { {}, file.error };
    auto result = HrtfExtraction::extract (file.measurements);
    // The check runs only after a successful extraction, so an extraction's own message reaches
    // the caller unchanged through the final return.
    if (result.error.empty() && ! result.set.isConsistent())
        return { {}, "The set could not be turned into a usable head model." };
    return result;
}

} // namespace Tavi
