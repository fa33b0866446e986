/*
 * Turns what the user typed, a module path, a bundle folder or a plug-in URI, into a started
 * plug-in instance. load() cuts off an optional "#NAME" selector, has findTypes() collect the
 * descriptions behind the path, picks one of them, creates the instance and sets its layout. For
 * an LV2 folder the plug-in URIs are read straight from the bundle's manifest by a small text
 * scan. A failure comes back as a null pointer, with the reason in the error string that both
 * methods share.
 */
#include "bench/HostedPlugin.h"
#include "tools/common/HostPlayHead.h"

#include <cstdio>
#include <map>

namespace Tavi::Bench
{

namespace
{
    // Looks a registered format up by the name it reports. The manager keeps ownership of the
    // result, which is null when no format has that name.
    juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, const juce::String& name)
    {
        for (auto* f : formats.getFormats())
            if (f->getName() == name)
                return f;
        return nullptr;
    }

    // The "@prefix name: <uri> ." lines of a Turtle text.
    // "PATH#NAME" picks one plug-in of a module or bundle by name or URI; the first '#' after
    // which the part before is an existing file splits it (a URI alone may hold '#' too).
    std::pair<juce::String, juce::String> splitSelector (const juce::String& text)
    {
        // The search goes on past a '#' whose left part does not exist. For "a#b.lv2#Gain", "a" is
        // tried first; if only "a#b.lv2" exists, the selector is "Gain". A '#' in first place
        // never splits, since its left part would be empty.
        for (int at = text.indexOfChar ('#'); at > 0; at = text.indexOfChar (at + 1, '#'))
            if (juce::File::getCurrentWorkingDirectory().getChildFile (text.substring (0, at)).exists())
                return { text.substring (0, at), text.substring (at + 1) };
        return { text, {} };
    }

    // Maps each prefix name to its URI so that a subject written as prefix:name can be expanded.
    // The text is read line by line, so a declaration has to stand on one line, and a name
    // declared twice keeps the later URI.
    std::map<juce::String, juce::String> turtlePrefixes (const juce::String& text)
    {
        std::map<juce::String, juce::String> prefixes;
        for (const auto& line : juce::StringArray::fromLines (text))
        {
            const auto t = line.trim();
            if (! t.startsWith ("@prefix"))
                continue;
            const auto name = t.fromFirstOccurrenceOf ("@prefix", false, false).upToFirstOccurrenceOf (":", false, false).trim();
            prefixes[name] = t.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
        }
        return prefixes;
    }

    // The plug-ins a bundle's manifest declares: the subject before each "a lv2:Plugin",
    // written <uri> (relative to the bundle when it has no scheme) or prefix:name.
    juce::StringArray lv2PluginUris (const juce::File& bundle)
    {
        // A missing manifest reads as an empty text, which gives no URIs, and findTypes() then
        // reports that no plug-in was found.
        const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
        const auto prefixes = turtlePrefixes (manifest);
        // The closing slash puts a relative subject inside the bundle folder instead of joining it
        // to the folder's name.
        const auto bundleUri = juce::URL (bundle).toString (false) + "/";

        juce::StringArray uris;
        // Both spellings of the type are searched for, as a manifest may use the prefix or the
        // full URI.
        for (const auto* marker : { "a lv2:Plugin", "a <http://lv2plug.in/ns/lv2core#Plugin>" })
        {
            for (int at = manifest.indexOf (marker); at >= 0; at = manifest.indexOf (at + 1, marker))
            {
                // The subject is the last run of non-blank characters before the marker. From
                // "<gain>", a line break and "a lv2:Plugin" it is "<gain>", which becomes the
                // bundle URI followed by "gain". With no blank before it, the search gives -1 and
                // the subject starts at 0.
                const auto before = manifest.substring (0, at).trimEnd();
                const int start = juce::jmax (before.lastIndexOfChar (' '), before.lastIndexOfChar ('\n'),
                                              before.lastIndexOfChar ('\t')) + 1;
                const auto subject = before.substring (start);

                juce::String uri;
                if (subject.startsWithChar ('<') && subject.endsWithChar ('>'))
                {
                    uri = subject.substring (1, subject.length() - 1);
                    if (! uri.contains (":"))
                        uri = bundleUri + uri;
                }
                else if (const auto it = prefixes.find (subject.upToFirstOccurrenceOf (":", false, false)); it != prefixes.end())
                {
                    // The prefix is replaced by its URI and the rest is appended. A subject with
                    // an undeclared prefix leaves uri empty and is skipped below.
                    uri = it->second + subject.fromFirstOccurrenceOf (":", false, false);
                }
                if (uri.isNotEmpty())
                    uris.addIfNotAlreadyThere (uri);
            }
        }
        return uris;
    }
} // namespace

PluginLoader::PluginLoader()
{
    // The manager takes ownership of both formats. findTypes() looks them up again by name.
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

// The .vst3 extension alone selects the VST3 format; anything else is treated as LV2. The caller
// must pass an empty error, because the general message at the end is set only when nothing more
// exact was written.
juce::OwnedArray<juce::PluginDescription> PluginLoader::findTypes (const juce::String& pathOrUri, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (pathOrUri);

    if (file.getFileExtension().equalsIgnoreCase (".vst3"))
    {
        if (! file.exists())
            error = "no such file";
        else if (auto* vst3 = findFormat (formats, "VST3"))
            vst3->findAllTypesForFile (types, file.getFullPathName());
    }
    else if (auto* lv2 = findFormat (formats, "LV2"))
    {
        auto findUris = [&] (const juce::StringArray& uris)
        {
            for (const auto& uri : uris)
                lv2->findAllTypesForFile (types, uri);
        };

        if (file.isDirectory())
        {
            // Bundles outside the standard folders are loaded with their parent folder first.
            const auto uris = lv2PluginUris (file);
            // The URIs are looked up once as they are, which is enough for a bundle the format
            // already knows; the folder search runs only when that finds nothing.
            findUris (uris);
            if (types.isEmpty())
            {
                lv2->searchPathsForPlugins (juce::FileSearchPath (file.getParentDirectory().getFullPathName()), false, false);
                findUris (uris);
            }
        }
        else if (lv2->fileMightContainThisPluginType (pathOrUri))
            findUris ({ pathOrUri });
        else
            error = file.exists() ? "not a VST3 module, LV2 bundle or LV2 plug-in URI" : "no such file";
    }

    if (types.isEmpty() && error.isEmpty())
        error = "no plug-in found in it";
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::String& pathOrUri, double sampleRate,
                                                               int blockSize, juce::String& error)
{
    // Text left from an earlier call would keep findTypes() from setting its general message.
    error.clear();
    const auto [path, selector] = splitSelector (pathOrUri);
    auto types = findTypes (path, error);
    if (types.isEmpty())
    {
        error = "cannot load plug-in '" + pathOrUri + "': " + error;
        return nullptr;
    }

    // The pointer refers into types, so types has to stay alive until the instance is created.
    const juce::PluginDescription* chosen = types[0];
    if (selector.isNotEmpty())
    {
        chosen = nullptr;
        juce::StringArray names;
        for (const auto* t : types)
        {
            names.add (t->name);
            // The first match wins. Names compare without regard to case, identifiers exactly. The
            // loop still runs to the end, so that the message below can list every name.
            if (chosen == nullptr && (t->name.equalsIgnoreCase (selector) || t->fileOrIdentifier == selector))
                chosen = t;
        }
        if (chosen == nullptr)
        {
            error = "cannot load plug-in '" + pathOrUri + "': no plug-in named '" + selector + "' in it (it holds "
                    + names.joinIntoString (", ") + ")";
            return nullptr;
        }
    }
    else if (types.size() > 1)
    {
        // The note goes to stderr, which keeps it out of the result table on stdout.
        std::fprintf (stderr, "tavi-bench: '%s' holds %d plug-ins; timing the first, %s (PATH#NAME picks one)\n",
                      pathOrUri.toRawUTF8(), types.size(), types[0]->name.toRawUTF8());
    }

    juce::String message;
    auto instance = formats.createPluginInstance (*chosen, sampleRate, blockSize, message);
    if (instance == nullptr)
    {
        error = "cannot load plug-in '" + pathOrUri + "': " + (message.isNotEmpty() ? message : juce::String ("it failed to start"));
        return nullptr;
    }

    // A plug-in that refuses stereo in and out keeps its own layout.
    Tools::setUpHostLayout (*instance, 2, sampleRate, blockSize, false);
    return instance;
}

} // namespace Tavi::Bench
