#pragma once

#include "plugin/TaviAudioProcessor.h"
#include "tools/common/CommandLine.h"

namespace Tavi::Tools
{

// One run of tavi-presets: the processor whose preset manager does the work, and the parsed
// command line (positionals()[0] is the command). Each command prints its result on the
// standard output, or one line on the standard error, and gives the exit code.
struct PresetToolRun
{
    TaviAudioProcessor& processor;
    const CommandLine& args;
};

using PresetCommand = int (*) (PresetToolRun&);

// The command of that name, how many positional arguments follow it and the options it takes;
// nullptr when unknown.
struct PresetCommandSpec
{
    const char* name;
    int numArguments;
    juce::StringArray options; // the options it takes, besides --home
    PresetCommand run;
};

const PresetCommandSpec* findPresetCommand (const juce::String& name);

juce::String presetToolUsage();

} // namespace Tavi::Tools
