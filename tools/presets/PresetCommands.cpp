/*
 * Carries out the preset commands of the shell tool, each a function that returns the exit code,
 * found by name through one table. Names from the command line are brought into their stored form
 * first, then the command checks what it needs and hands the change to the processor's preset
 * manager. Saving and importing go through the processor: a source file is loaded into it, and the
 * manager then saves what the processor holds. Export is the exception, writing the text of the
 * preset file itself to the target. Refused arguments and failed file work give different exit
 * codes.
 */
#include "tools/presets/PresetCommands.h"

#include "presets/AtomicFileWriter.h"
#include "presets/PresetNaming.h"
#include "tools/common/Failure.h"
#include "tools/common/PendingOutputFile.h"
#include "tools/presets/PresetListing.h"
#include "tools/presets/PresetSource.h"

#include <algorithm>
#include <cstdio>

namespace Tavi::Tools
{

namespace
{
    constexpr const char* toolName = "tavi-presets";
    constexpr const char* factoryPrefix = PresetManager::factoryKeyPrefix;
    constexpr const char* userPrefix = PresetManager::userKeyPrefix;

    // Hands the code back, so a command can report and leave in one statement.
    int fail (const juce::String& message, int code = exitFailure) { return Tools::fail (toolName, message, code); }

    void printLine (const juce::String& text) { std::printf ("%s\n", text.toRawUTF8()); }

    // Skips the command name: for "rename A B", index 1 is "B". The index is not checked here; the
    // caller compares the argument count with the command's table entry before running it.
    const juce::String& argument (PresetToolRun& run, int index) { return run.args.positionals().getReference (index + 1); }

    // The stored form of a name given on the command line; empty (and the message printed) when
    // nothing usable is left of it.
    juce::String usableName (const juce::String& given)
    {
        const auto name = legalPresetName (given);
        if (name.isEmpty())
            fail ("'" + given + "' leaves no usable preset name", exitBadArgument);
        return name;
    }

    // Expects a name that has been through usableName; a name as typed could lead to a different
    // file than the one the preset is stored in.
    juce::File presetFile (const juce::String& legalName)
    {
        return presetFileIn (PresetManager::getUserPresetFolder(), legalName);
    }

    bool userPresetExists (const juce::String& legalName)
    {
        return presetFile (legalName).existsAsFile();
    }

    int noSuchPreset (const juce::String& name) { return fail ("there is no user preset '" + name + "'"); }

    // Call it directly after the manager call that failed, since the cause is read from the
    // manager's last failure.
    int managerFailure (PresetToolRun& run, const juce::String& what)
    {
        return fail (what + ": " + run.processor.presets.getLastFailure());
    }

    // A relative path counts from the working directory; an absolute path is taken as it is.
    juce::File fileArgument (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

    // Loads the --state file into the processor. This replaces the processor's settings, which the
    // save that follows then stores.
    juce::Result takeSource (PresetToolRun& run) { return applySourceFile (run.processor, fileArgument (run.args.value ("state"))); }

    //==========================================================================
    int list (PresetToolRun& run)
    {
        // Both branches give a temporary string that lives until fputs returns, so the raw pointer
        // stays valid.
        std::fputs ((run.args.has ("json") ? presetListJson (run.processor.presets) : presetListText (run.processor.presets)).toRawUTF8(),
                    stdout);
        return 0;
    }

    int where (PresetToolRun&)
    {
        printLine (PresetManager::getUserPresetFolder().getFullPathName());
        return 0;
    }

    // Name and option are checked before the source is read, so a command line error is reported
    // as one even when the file is bad too.
    int save (PresetToolRun& run)
    {
        const auto name = usableName (argument (run, 0));
        // The message has already been printed by usableName, so the code alone is returned here
        // and in the other commands.
        if (name.isEmpty())
            return exitBadArgument;
        if (! run.args.has ("state"))
            return fail ("save needs --state FILE", exitBadArgument);
        if (auto r = takeSource (run); r.failed())
            return fail (r.getErrorMessage());
        if (! run.processor.presets.saveUserPreset (name))
            return managerFailure (run, "cannot save '" + name + "'");
        // Prints the stored form, which can differ from what was typed, so that a script can go on
        // with the right name.
        printLine (name);
        return 0;
    }

    int saveNew (PresetToolRun& run)
    {
        if (! run.args.has ("state"))
            return fail ("save-new needs --state FILE", exitBadArgument);
        if (auto r = takeSource (run); r.failed())
            return fail (r.getErrorMessage());
        // The base name goes to the manager as typed, without usableName, because the manager
        // forms the final name itself. An empty result means that nothing was saved.
        const auto name = run.processor.presets.saveNewUserPreset (argument (run, 0));
        if (name.isEmpty())
            return managerFailure (run, "cannot save a new preset");
        printLine (name);
        return 0;
    }

    int remove (PresetToolRun& run)
    {
        const auto name = usableName (argument (run, 0));
        if (name.isEmpty())
            return exitBadArgument;
        // Asked first so that a missing preset gets its own plain message instead of the manager's
        // failure text.
        if (! userPresetExists (name))
            return noSuchPreset (name);
        if (! run.processor.presets.deleteUserPreset (name))
            return managerFailure (run, "cannot delete '" + name + "'");
        return 0;
    }

    // Both names are brought into stored form before the disk is looked at, so an unusable new
    // name is refused as a bad argument even if the old preset does not exist.
    int rename (PresetToolRun& run)
    {
        const auto from = usableName (argument (run, 0));
        if (from.isEmpty())
            return exitBadArgument;
        const auto to = usableName (argument (run, 1));
        if (to.isEmpty())
            return exitBadArgument;
        if (! userPresetExists (from))
            return noSuchPreset (from);
        if (! run.processor.presets.renameUserPreset (from, to))
            return managerFailure (run, "cannot rename '" + from + "'");
        printLine (to);
        return 0;
    }

    // Turns the target into the key under which favourites are kept. A factory target must name a
    // preset of the bank, while any other target is taken as a user preset, with or without the
    // user prefix.
    int favourite (PresetToolRun& run)
    {
        const auto& target = argument (run, 0);
        const auto& state = argument (run, 1);
        // The comparison is exact: "On" or "1" is refused, not read as off.
        if (state != "on" && state != "off")
            return fail ("favourite takes on or off, not '" + state + "'", exitBadArgument);

        juce::String key;
        if (target.startsWith (factoryPrefix))
        {
            const auto name = target.fromFirstOccurrenceOf (factoryPrefix, false, false);
            const auto& bank = run.processor.presets.getFactoryBank();
            // The name must match the bank exactly, for off as well as for on.
            if (std::none_of (bank.begin(), bank.end(), [&name] (const FactoryPreset& p) { return p.name == name; }))
                return fail ("there is no factory preset '" + name + "' (tavi-render --list-presets)", exitBadArgument);
            // The target already is prefix plus name, the form of a key, so it is used unchanged.
            key = target;
        }
        else
        {
            // The prefix is removed before the name is cleaned, otherwise it would be treated as
            // part of the name.
            const auto name = usableName (target.startsWith (userPrefix) ? target.fromFirstOccurrenceOf (userPrefix, false, false)
                                                                         : target);
            if (name.isEmpty())
                return exitBadArgument;
            // Off is allowed for a preset that is gone: it clears a favourite left behind.
            if (state == "on" && ! userPresetExists (name))
                return noSuchPreset (name);
            key = PresetManager::userPresetKey (name);
        }

        if (! run.processor.presets.setFavourite (key, state == "on"))
            return managerFailure (run, "cannot change the favourite " + key);
        return 0;
    }

    // Everything that could stop the export is tested before the target is written, and the preset
    // is read in full first, so an unreadable preset leaves an existing target alone.
    int exportPreset (PresetToolRun& run)
    {
        const auto name = usableName (argument (run, 0));
        if (name.isEmpty())
            return exitBadArgument;
        const auto target = fileArgument (argument (run, 1));
        if (! userPresetExists (name))
            return noSuchPreset (name);

        if (target.isDirectory())
            return fail ("cannot write " + quoted (target) + ": it is a folder");
        if (! target.getParentDirectory().isDirectory())
            return fail ("cannot write " + quoted (target) + ": folder " + quoted (target.getParentDirectory()) + " does not exist");
        // A symbolic link that points nowhere does not count as existing, hence the separate test:
        // without it such a link would be replaced without --force.
        if ((target.exists() || target.isSymbolicLink()) && ! run.args.has ("force"))
            return fail (quoted (target) + " exists (--force replaces it)");

        juce::String text;
        // Also loads the preset into the processor as its test, which has no effect on the export:
        // the text that was read is what gets written.
        if (auto r = readLoadablePreset (run.processor, presetFile (name), text); r.failed())
            return fail (r.getErrorMessage());

        juce::String why;
        if (! writeFileAtomically (target, text, why))
            return fail ("cannot write " + quoted (target) + ": " + why);
        return 0;
    }

    int importPreset (PresetToolRun& run)
    {
        const auto source = fileArgument (argument (run, 0));
        // Without --name the file name serves, minus its extension: "Wide.xml" is imported as
        // "Wide". It goes through the same cleaning as a typed name.
        const auto name = usableName (run.args.value ("name", source.getFileNameWithoutExtension()));
        if (name.isEmpty())
            return exitBadArgument;

        // The text is not used any further. What counts is the side effect of the call, which
        // leaves the preset loaded in the processor for the save below.
        juce::String text;
        if (auto r = readLoadablePreset (run.processor, source, text); r.failed())
            return fail (r.getErrorMessage());

        // Saved from what the plug-in read, so the library holds only what the plug-in writes.
        if (! run.processor.presets.saveUserPreset (name, run.args.has ("force")))
            return managerFailure (run, "cannot import as '" + name + "'");
        printLine (name);
        return 0;
    }

    // Name, argument count, accepted options, function. The count has to cover the highest index
    // the function passes to argument (), and an option the function asks for must be listed,
    // since the caller refuses options that are not.
    const PresetCommandSpec commands[] = {
        { "list", 0, { "json" }, list },
        { "save", 1, { "state" }, save },
        { "save-new", 1, { "state" }, saveNew },
        { "delete", 1, {}, remove },
        { "rename", 2, {}, rename },
        { "favourite", 2, {}, favourite },
        { "export", 2, { "force" }, exportPreset },
        { "import", 1, { "name", "force" }, importPreset },
        { "where", 0, {}, where },
    };
} // namespace

// Matches the exact name, with no abbreviations. The pointer leads into the static table, so it
// stays valid and must not be deleted.
const PresetCommandSpec* findPresetCommand (const juce::String& name)
{
    for (const auto& c : commands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// Written by hand beside the table, so a new command or option needs its line here as well.
juce::String presetToolUsage()
{
    return "tavi-presets: the Tavi user presets and favourites, from a shell\n"
           "\n"
           "usage: tavi-presets [--home DIR] COMMAND ...\n"
           "  list [--json]                        the user presets (JSON: files and favourites too)\n"
           "  save NAME --state FILE               saves a host state or preset file as NAME (replaces NAME)\n"
           "  save-new BASE --state FILE           saves under the first free 'BASE M<n>', prints the name\n"
           "  delete NAME                          deletes a user preset and its favourite\n"
           "  rename OLD NEW                       renames a user preset; its favourite follows\n"
           "  favourite NAME|factory:NAME on|off   marks or unmarks a favourite\n"
           "  export NAME FILE [--force]           copies a user preset to FILE\n"
           "  import FILE [--name NAME] [--force]  adds a preset file as a user preset\n"
           "  where                                prints the user preset folder\n"
           "\n"
           "--home DIR takes DIR as the home folder (the data lives in DIR/.config/Tobrel/Tavi);\n"
           "otherwise HOME decides. Names are stored in their legal form, which the commands print.\n"
           "Exit codes: 0 done, 1 a file could not be read or written (nothing changed), 2 the\n"
           "command line was refused.\n";
}

} // namespace Tavi::Tools
