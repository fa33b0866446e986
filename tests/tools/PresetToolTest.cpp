// tavi-presets end to end: the built tool as a child process, in a temporary home.

#include "ToolTestSupport.h"
#include "plugin/TaviAudioProcessor.h"
#include "presets/UntrustedXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Tavi;
using namespace Tavi::ToolTests;

namespace
{
    // Read only regular files: a FIFO among them would block the reader.
    bool isRegular (const juce::File& f)
    {
        // lstat looks at the entry itself without opening it or following a link, so a FIFO cannot
        // block here and a symbolic link does not count as regular.
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    // Gives each test its own home folder, since googletest builds a new fixture object for every
    // test. The helpers make input files with a real processor, run the tool on that home and read
    // the results back from disk or through the plug-in.
    class PresetTool : public ::testing::Test
    {
    protected:
        ScratchFolder scratch; // the home and the files given to the tool
        // Initialised from scratch, as presets below is from data, so the three members must stay
        // declared in this order.
        juce::File data = scratch.folder.getChildFile (".config/Tobrel/Tavi");
        juce::File presets = data.getChildFile ("UserPresets");

        ToolRun run (const juce::StringArray& args, Stream stream = Stream::stdOut)
        {
            juce::StringArray all;
            // Every command goes to the scratch home unless the test names its own, as the refusal
            // of a home that is not a folder does.
            if (! args.contains ("--home"))
                all.addArray ({ "--home", scratch.folder.getFullPathName() });
            all.addArray (args);
            return runTool (presetsCommand (all), stream);
        }

        juce::String path (const juce::String& name) const { return scratch.file (name).getFullPathName(); }
        juce::File preset (const juce::String& name) const { return presets.getChildFile (name + ".tavipreset"); }

        // Returns the full path so that the result can go straight into an argument list.
        juce::String write (const juce::String& name, const juce::MemoryBlock& bytes) const
        {
            EXPECT_TRUE (scratch.file (name).replaceWithData (bytes.getData(), bytes.getSize()));
            return path (name);
        }

        // A host state and a preset file of a processor whose radius is set.
        juce::String stateWithRadius (const juce::String& name, float radius)
        {
            TaviAudioProcessor p;
            p.setParameterPlain (ParamIDs::radius, radius, true);
            juce::MemoryBlock state;
            p.getStateInformation (state);
            return write (name, state);
        }

        juce::String presetWithRadius (const juce::String& name, float radius)
        {
            TaviAudioProcessor p;
            p.setParameterPlain (ParamIDs::radius, radius, true);
            // This is preset text, where stateWithRadius stores the binary block a host would
            // save; the tool's --state option is given both kinds. The byte count leaves out the
            // terminating zero, so the file holds the text alone.
            const auto text = p.presets.buildPresetXml();
            return write (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }

        // The radius a user preset holds, read back by the plug-in.
        float radiusOf (const juce::String& name)
        {
            const auto home = scratch.folder.getFullPathName().toStdString();
            // HOME is changed for the whole test process, so the old value is kept and put back
            // before returning. The inner block destroys the processor while HOME still points at
            // the scratch folder.
            const auto previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            ::setenv ("HOME", home.c_str(), 1);
            // Stays at -1 when the preset cannot be loaded, which none of the radii used in these
            // tests can be mistaken for.
            float radius = -1.0f;
            {
                TaviAudioProcessor p;
                if (p.presets.loadUserPreset (name, false))
                    radius = p.parameters.getRawParameterValue (ParamIDs::radius)->load();
            }
            ::setenv ("HOME", previous.toRawUTF8(), 1);
            return radius;
        }

        // Every file under the scratch folder with its bytes, the tool's lock file aside.
        juce::StringArray disk() const
        {
            // An entry is the relative path with a hash of the contents, or with a dash for
            // folders, FIFOs and other things that must not be read. Comparing two lists therefore
            // shows files added, removed, renamed or changed.
            juce::StringArray entries;
            for (const auto& f : scratch.folder.findChildFiles (juce::File::findFilesAndDirectories, true))
                if (! f.getFileName().startsWith (".juce_"))
                    entries.add (f.getRelativePathFrom (scratch.folder) + "="
                                 + (isRegular (f) ? juce::String (f.loadFileAsString().hashCode64()) : juce::String ("-")));
            // The order in which a folder is searched is not fixed, so unsorted lists could differ
            // with nothing changed on disk.
            entries.sort (false);
            return entries;
        }
    };
} // namespace

// A session as a script would run it: every command, checked through the files and the plug-in.
TEST_F (PresetTool, ManagesTheLibraryAsThePluginSeesIt)
{
    const auto state = stateWithRadius ("project.state", 0.25f);
    const auto presetFile = presetWithRadius ("shared.tavipreset", 0.75f);

    EXPECT_EQ (run ({ "where" }).output.trim(), presets.getFullPathName());

    // The colon and question mark are dropped from the name, and the tool prints what it stored so
    // that a script can use that name from then on.
    auto r = run ({ "save", "My:Pad?", "--state", state });
    ASSERT_EQ (r.exitCode, 0);
    EXPECT_EQ (r.output.trim(), "MyPad") << "the name stored, in its legal form";
    EXPECT_FLOAT_EQ (radiusOf ("MyPad"), 0.25f);
    const auto padBytes = preset ("MyPad").loadFileAsString();

    // An M number at the end of the given name is not kept: "MyPad M7" is reduced to "MyPad" and
    // gets the first free number, M1. Plain "MyPad" then gets M2.
    EXPECT_EQ (run ({ "save-new", "MyPad M7", "--state", presetFile }).output.trim(), "MyPad M1");
    EXPECT_EQ (run ({ "save-new", "MyPad", "--state", presetFile }).output.trim(), "MyPad M2");
    EXPECT_FLOAT_EQ (radiusOf ("MyPad M2"), 0.75f);
    EXPECT_EQ (preset ("MyPad").loadFileAsString(), padBytes);

    EXPECT_EQ (run ({ "favourite", "MyPad", "on" }).exitCode, 0);
    EXPECT_EQ (run ({ "favourite", "factory:Celestial 360 Orbit", "on" }).exitCode, 0);
    r = run ({ "rename", "MyPad", "Pad Two" });
    EXPECT_EQ (r.exitCode, 0);
    EXPECT_EQ (r.output.trim(), "Pad Two");
    // The rename carried the favourite over to the new name. The factory entry stands first
    // although the user preset was marked before it.
    EXPECT_EQ (data.getChildFile ("favorites.txt").loadFileAsString(), "factory:Celestial 360 Orbit\r\nuser:Pad Two\r\n");

    EXPECT_EQ (run ({ "list" }).lines(), juce::StringArray ({ "MyPad M1", "MyPad M2", "Pad Two" }));
    // The JSON follows the order of the plain list, so index 2 is "Pad Two" and index 0 is "MyPad
    // M1", which was not marked.
    const auto json = juce::JSON::parse (run ({ "list", "--json" }).output);
    ASSERT_EQ (json["presets"].size(), 3);
    EXPECT_EQ (json["presets"][2]["name"].toString(), "Pad Two");
    EXPECT_TRUE ((bool) json["presets"][2]["favourite"]);
    EXPECT_FALSE ((bool) json["presets"][0]["favourite"]);
    EXPECT_EQ (json["presets"][2]["file"].toString(), preset ("Pad Two").getFullPathName());
    EXPECT_EQ (json["favourites"].size(), 2);

    EXPECT_EQ (run ({ "export", "Pad Two", path ("backup.tavipreset") }).exitCode, 0);
    // The preset has been renamed since padBytes was read, so equality shows that neither rename
    // nor export rewrites the contents.
    EXPECT_EQ (scratch.file ("backup.tavipreset").loadFileAsString(), padBytes);
    // Without --name the preset is called after the file; a name given with --name is cleaned just
    // as for save, so "Re:stored" becomes "Restored".
    EXPECT_EQ (run ({ "import", path ("backup.tavipreset") }).output.trim(), "backup");
    EXPECT_EQ (run ({ "import", path ("backup.tavipreset"), "--name", "Re:stored" }).output.trim(), "Restored");
    EXPECT_FLOAT_EQ (radiusOf ("Restored"), 0.25f);

    EXPECT_EQ (run ({ "delete", "Pad Two" }).exitCode, 0);
    EXPECT_FALSE (preset ("Pad Two").exists());
    // Deleting a preset takes its favourite entry along, leaving only the factory one.
    EXPECT_EQ (data.getChildFile ("favorites.txt").loadFileAsString(), "factory:Celestial 360 Orbit\r\n");
    EXPECT_EQ (run ({ "favourite", "factory:Celestial 360 Orbit", "off" }).exitCode, 0);
    EXPECT_EQ (data.getChildFile ("favorites.txt").loadFileAsString(), "");

    // Capitals sort before small letters, which puts "backup" last.
    EXPECT_EQ (run ({ "list" }).lines(), juce::StringArray ({ "MyPad M1", "MyPad M2", "Restored", "backup" }));
}

// Refusals: one line naming the cause, the exit code of tavi-render's rules, and no file written,
// changed or left behind anywhere.
TEST_F (PresetTool, RefusalsWriteNothing)
{
    const auto state = stateWithRadius ("project.state", 0.25f);
    ASSERT_EQ (run ({ "save", "Pad", "--state", state }).exitCode, 0);
    ASSERT_EQ (run ({ "save", "Lead", "--state", state }).exitCode, 0);
    ASSERT_EQ (run ({ "favourite", "Pad", "on" }).exitCode, 0);

    // Opening a FIFO that has no writer blocks, so the tool must look at the file type before it
    // opens a source; otherwise the run would not finish.
    const auto fifo = path ("fifo");
    ASSERT_EQ (::mkfifo (fifo.toRawUTF8(), 0644), 0);
    scratch.file ("folder").createDirectory();
    const auto text = write ("notes.txt", juce::MemoryBlock ("just some text", 14));
    // A well-formed JUCE state block: the mark, the length 0x10 in little-endian order, then 16
    // bytes made of the 8 characters of <Other/> and 8 zeros, 24 bytes in all. Only the XML inside
    // is foreign, so the refusal has to come from the plug-in's own check.
    const auto fakeState = write ("fake.state", juce::MemoryBlock ("VC2!\x10\0\0\0<Other/>\0\0\0\0\0\0\0\0", 24));
    // One byte over the limit, as is the preset text below with 1048577 bytes, so a limit that is
    // off by one shows up.
    const auto bigState = write ("big.state", juce::MemoryBlock ((size_t) maxHostStateBytes + 1, true));
    const auto bigText = write ("big.tavipreset", juce::MemoryBlock ((1 << 20) + 1, true));
    const auto existing = write ("existing.tavipreset", juce::MemoryBlock ("keep", 4));
    const auto shared = presetWithRadius ("shared.tavipreset", 0.5f);

    struct Case
    {
        const char* what;
        juce::StringArray args;
        int exitCode;
        const char* mention;
    };
    // Exit code 2 stands for a command line that cannot be used, including a bad home or an
    // unknown factory preset; 1 means that the files or the library stood in the way. Renaming to
    // "Le:ad" collides with "Lead" because names are compared after cleaning.
    const std::vector<Case> cases {
        { "no command", {}, 2, "no command" },
        { "unknown command", { "copy", "Pad" }, 2, "unknown command" },
        { "unknown option", { "list", "--all" }, 2, "unknown option" },
        { "option of another command", { "delete", "Pad", "--force" }, 2, "does not go with delete" },
        { "missing argument", { "rename", "Pad" }, 2, "takes 2 arguments" },
        { "save without a source", { "save", "New" }, 2, "--state" },
        { "unusable name", { "save", "???", "--state", state }, 2, "no usable preset name" },
        { "unusable new name", { "rename", "Pad", "/:/" }, 2, "no usable preset name" },
        { "favourite neither on nor off", { "favourite", "Pad", "yes" }, 2, "on or off" },
        { "unknown factory preset", { "favourite", "factory:Nothing", "on" }, 2, "no factory preset" },
        { "home not a folder", { "--home", path ("notes.txt"), "list" }, 2, "not a folder" },
        { "missing source", { "save", "New", "--state", path ("missing.state") }, 1, "no such file" },
        { "source a FIFO", { "save", "New", "--state", fifo }, 1, "not a regular file" },
        { "source the zero device", { "save", "New", "--state", "/dev/zero" }, 1, "not a regular file" },
        { "source a folder", { "save", "New", "--state", path ("folder") }, 1, "folder" },
        { "source neither state nor preset", { "save", "New", "--state", text }, 1, "neither" },
        { "source a state the plug-in refuses", { "save-new", "New", "--state", fakeState }, 1, "would restore" },
        { "source above the state cap", { "save", "New", "--state", bigState }, 1, "larger than 4.0 MB" },
        { "preset text above 1 MB", { "save", "New", "--state", bigText }, 1, "larger than 1.0 MB" },
        { "import of a FIFO", { "import", fifo }, 1, "not a regular file" },
        { "import of what is no preset", { "import", text }, 1, "not a Tavi preset" },
        { "import onto an existing preset", { "import", shared, "--name", "Pad" }, 1, "already exists" },
        { "no such preset to delete", { "delete", "Nothing" }, 1, "no user preset" },
        { "no such preset to rename", { "rename", "Nothing", "Other" }, 1, "no user preset" },
        { "no such preset to export", { "export", "Nothing", path ("out.tavipreset") }, 1, "no user preset" },
        { "no such preset to favour", { "favourite", "Nothing", "on" }, 1, "no user preset" },
        { "rename onto an existing preset", { "rename", "Pad", "Le:ad" }, 1, "already exists" },
        { "export onto an existing file", { "export", "Pad", existing }, 1, "--force" },
        { "export into a missing folder", { "export", "Pad", path ("nowhere/out.tavipreset") }, 1, "does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Taken anew for each case, so a failure is reported under the case that caused it and not
        // again under those that follow.
        const auto before = disk();
        const auto r = run (c.args, Stream::stdErr);
        ASSERT_TRUE (r.finished);
        EXPECT_EQ (r.exitCode, c.exitCode);
        ASSERT_EQ (r.lines().size(), 1) << r.output;
        EXPECT_TRUE (r.output.startsWith ("tavi-presets: ")) << r.output;
        EXPECT_TRUE (r.output.contains (c.mention)) << r.output;
        EXPECT_EQ (disk(), before);
    }
}

// A write that fails part-way (a file-size limit, as on a full disk) reports failure and leaves
// the old preset, the favourites and the export target as they were, with no temporary file.
TEST_F (PresetTool, AFailingWriteLeavesEveryFileAsItWas)
{
    const auto state = stateWithRadius ("project.state", 0.25f);
    // A radius unlike the saved one, so the last check can tell an overwritten preset from the old
    // one.
    const auto other = stateWithRadius ("other.state", 0.9f);
    ASSERT_EQ (run ({ "save", "Pad", "--state", state }).exitCode, 0);
    ASSERT_EQ (run ({ "favourite", "Pad", "on" }).exitCode, 0);
    const auto existing = write ("existing.tavipreset", juce::MemoryBlock ("keep", 4));

    const std::vector<juce::StringArray> commands {
        { "save", "Pad", "--state", other },
        { "save-new", "Pad", "--state", other },
        { "import", existing, "--name", "Pad", "--force" },
        { "export", "Pad", existing, "--force" },
        { "favourite", "factory:Celestial 360 Orbit", "on" },
        { "rename", "Pad", "Renamed" },
    };
    for (const auto& args : commands)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        const auto before = disk();
        // The shell ignores SIGXFSZ, so a write past the limit fails with EFBIG instead of ending the tool.
        juce::StringArray command { "/bin/sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\" \"$@\"" };
        // The tool's path becomes $0 and the remaining words $@, and the quotes keep names with
        // spaces whole. The ignored signal and the size limit both survive exec, and since the
        // tool replaces the shell, the exit code is its own.
        command.addArray (presetsCommand ({ "--home", scratch.folder.getFullPathName() }));
        command.addArray (args);
        const auto r = runTool (command);
        EXPECT_EQ (r.exitCode, 1) << r.output;
        EXPECT_EQ (r.lines().size(), 1) << r.output;
        // Temporary files would appear in this list too, so a failed write has to clean up after
        // itself.
        EXPECT_EQ (disk(), before);
    }
    // All the commands ran on the same library, so this checks that after the whole series the
    // preset still loads with 0.25 and not 0.9.
    EXPECT_FLOAT_EQ (radiusOf ("Pad"), 0.25f);
}
