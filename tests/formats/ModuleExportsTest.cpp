/*
 * Loads each built plug-in module as a host would and looks up symbols by name. The entry points
 * of its format must be found, and names from the code built into it must not be.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    // The VST3 and LV2 artefacts are bundle folders, so the library inside them has to be named
    // for dlopen; other paths are used as they are.
    juce::String binaryOf (const juce::String& artefact)
    {
        const juce::File f (artefact);
        if (f.getFileExtension() == ".vst3")
            return f.getChildFile ("Contents/x86_64-linux/Tavi.so").getFullPathName();
        if (f.getFileExtension() == ".lv2")
            return f.getChildFile ("libTavi.so").getFullPathName();
        return f.getFullPathName();
    }
} // namespace

TEST (ModuleExports, EachModuleExportsItsEntryPointsAndNothingOfItsInsides)
{
    struct Case
    {
        const char* module;
        std::vector<const char*> exported;
    };
    const Case cases[] {
        { TAVI_VST3_PATH, { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { TAVI_LV2_PATH, { "lv2_descriptor", "lv2ui_descriptor" } },
        { TAVI_CLAP_PATH, { "clap_entry" } },
    };
    const char* inside[] { "createPluginFilter", "lilv_world_new", "serd_reader_new",
                           "_ZN4juce6String7toUpperEv", "_ZN10TaviBinary13tavi_logo_pngE" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module);
        // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps
        // one module's symbols from serving the next.
        void* handle = ::dlopen (binaryOf (c.module).toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << ::dlerror();
        for (const auto* name : c.exported)
            EXPECT_NE (::dlsym (handle, name), nullptr) << name;
        for (const auto* name : inside)
            EXPECT_EQ (::dlsym (handle, name), nullptr) << name;
        ::dlclose (handle);
    }
}
