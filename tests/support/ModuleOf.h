#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

namespace Tavi::Testing
{

// The file of the loaded module (executable or shared object) that holds a code address.
inline std::string moduleOf (const void* address)
{
    Dl_info info {};
    if (::dladdr (address, &info) != 0 && info.dli_fname != nullptr)
        return info.dli_fname;
    return "?";
}

// How many of the addresses lie in modules whose file name contains the given text.
inline int countInModule (const std::vector<const void*>& addresses, const std::string& nameContains)
{
    int n = 0;
    for (const auto* a : addresses)
        if (moduleOf (a).find (nameContains) != std::string::npos)
            ++n;
    return n;
}

} // namespace Tavi::Testing
