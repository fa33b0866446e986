// tavi-presets: the user preset library of the plug-in, managed from a shell over the same code.

#include "plugin/TaviAudioProcessor.h"
#include "tools/common/CommandLine.h"
#include "tools/common/Failure.h"
#include "tools/common/Interruption.h"
#include "tools/presets/PresetCommands.h"

#include <cstdio>
#include <cstdlib>

namespace Tavi::Tools
{

namespace
{
    int fail (const juce::String& message, int code = exitFailure) { return Tools::fail ("tavi-presets", message, code); }

    // The entries marked true carry a value, which is read with args.value; the others are plain
    // switches.
    const std::vector<OptionSpec> options {
        { "home", true }, { "json" }, { "state", true }, { "name", true }, { "force" }, { "help" },
    };
} // namespace

// Checks the whole command line before the framework and the processor are created, so a mistyped
// command costs no start-up and touches no preset. The command's own return value becomes the exit
// code.
int runPresetTool (int argc, const char* const* argv)
{
    catchInterruptions ("tavi-presets");
    CommandLine args;
    if (auto r = args.parse (argc, argv, options); r.failed())
        return fail (r.getErrorMessage(), exitBadArgument);

    if (args.has ("help"))
    {
        std::fputs (presetToolUsage().toRawUTF8(), stdout);
        return 0;
    }

    const auto& positionals = args.positionals();
    if (positionals.isEmpty())
        return fail ("no command given (see --help)", exitBadArgument);
    const auto* command = findPresetCommand (positionals[0]);
    if (command == nullptr)
        return fail ("unknown command '" + positionals[0] + "' (see --help)", exitBadArgument);
    // The command itself is positional 0 and is not counted: "rename A B" has three positionals
    // and two arguments. Commands index their arguments without checking, so this test has to come
    // before run.
    if (positionals.size() - 1 != command->numArguments)
        return fail (positionals[0] + " takes " + juce::String (command->numArguments) + " argument"
                         + (command->numArguments == 1 ? "" : "s") + " (see --help)",
                     exitBadArgument);

    // --home and --help are left out of this list because they go with any command.
    for (const auto* option : { "json", "state", "name", "force" })
        if (args.has (option) && ! command->options.contains (option))
            return fail (juce::String ("option --") + option + " does not go with " + positionals[0] + " (see --help)", exitBadArgument);

    // Done before the processor is constructed, so that whatever it looks up under HOME already
    // finds the chosen folder. A relative DIR counts from the working directory.
    if (args.has ("home"))
    {
        // The user data folder follows HOME (the framework reads it each time).
        const auto home = juce::File::getCurrentWorkingDirectory().getChildFile (args.value ("home"));
        if (! home.isDirectory())
            return fail ("--home " + args.value ("home") + " is not a folder", exitBadArgument);
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    // Declared before the processor and so destroyed after it: the processor needs the framework
    // running for its whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    TaviAudioProcessor processor;
    PresetToolRun run { processor, args };
    return command->run (run);
}

} // namespace Tavi::Tools

int main (int argc, char* argv[])
{
    return Tavi::Tools::runPresetTool (argc, argv);
}
