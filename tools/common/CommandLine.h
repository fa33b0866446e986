#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace Tavi::Tools
{

// One option a tool accepts: "--name" alone (a flag) or "--name VALUE" / "--name=VALUE".
struct OptionSpec
{
    const char* name = "";
    bool takesValue = false;
    bool repeatable = false;
};

// The parsed command line: options by name and the remaining positional arguments.
class CommandLine
{
public:
    // Parses argv[1..]; the result names the first bad argument on failure.
    juce::Result parse (int argc, const char* const* argv, const std::vector<OptionSpec>& specs);

    bool has (const juce::String& name) const { return values.count (name) > 0; }
    juce::String value (const juce::String& name, const juce::String& fallback = {}) const;
    juce::StringArray all (const juce::String& name) const;
    const juce::StringArray& positionals() const noexcept { return positionalArgs; }

private:
    std::map<juce::String, juce::StringArray> values;
    juce::StringArray positionalArgs;
};

// Strict number parsing: the whole text must be a finite number.
std::optional<double> parseNumber (const juce::String& text);
std::optional<int> parseInteger (const juce::String& text);

// "WIDTHxHEIGHT" in pixels, each 1 to 8192.
std::optional<std::pair<int, int>> parseSize (const juce::String& text);

} // namespace Tavi::Tools
