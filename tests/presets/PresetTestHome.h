#pragma once

#include "TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace Tavi::Testing
{

// Points HOME at a fresh temporary folder for the life of the object, so the user data folder
// (~/.config on Linux) of the processors created meanwhile is never the real user's.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;

        folder = makeTemporaryFolder ("tavi-home");
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

private:
    std::optional<std::string> previous;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};

// A fixture whose processors see only the temporary home.
class TemporaryHomeTest : public ::testing::Test
{
protected:
    TemporaryHome home;
};

} // namespace Tavi::Testing
