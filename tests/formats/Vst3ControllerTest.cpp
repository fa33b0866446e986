// The built Tavi.vst3's edit controller through the VST3 interfaces themselves (JUCE's hosting
// does not show parameter flags), connected to its component as a host connects them.
#include "params/ParameterTable.h"
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    using namespace Steinberg;

    // Loads the module by hand and owns a reference to each interface pointer below. SetUp
    // acquires them in the order a host does, and TearDown gives them back before the library is
    // unloaded.
    class Vst3Controller : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto binary = juce::File (TAVI_VST3_PATH).getChildFile ("Contents/x86_64-linux/Tavi.so");
            module = ::dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE (module, nullptr) << ::dlerror();
            auto* entry = reinterpret_cast<bool (*) (void*)> (::dlsym (module, "ModuleEntry"));
            auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (::dlsym (module, "GetPluginFactory"));
            ASSERT_TRUE (entry != nullptr && getFactory != nullptr);
            // The module's entry function has to run before the factory is asked for.
            ASSERT_TRUE (entry (module));
            factory = getFactory();
            ASSERT_NE (factory, nullptr);

            // The component and its controller are separate classes in the factory, told apart by
            // their category, and their IDs are needed to create them.
            TUID componentId {}, controllerId {};
            for (int32 i = 0; i < factory->countClasses(); ++i)
            {
                PClassInfo info {};
                factory->getClassInfo (i, &info);
                if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    std::memcpy (componentId, info.cid, sizeof (TUID));
                else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                    std::memcpy (controllerId, info.cid, sizeof (TUID));
            }
            ASSERT_EQ (factory->createInstance (componentId, Vst::IComponent::iid, (void**) &component), kResultOk);
            ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller), kResultOk);
            ASSERT_EQ (component->initialize (nullptr), kResultOk);
            ASSERT_EQ (controller->initialize (nullptr), kResultOk);
            // Each successful queryInterface adds a reference, which TearDown has to release in
            // addition to the one from createInstance.
            component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
            controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);
            ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
            // Connected in both directions, as either side may send messages to the other, and
            // only after both have been initialised.
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        // Runs even when an assertion ended SetUp early, so each pointer is checked before use.
        // The order matters: disconnect first, then terminate and release the objects, then the
        // factory, and the library last.
        void TearDown() override
        {
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (FUnknown* p : { (FUnknown*) componentPoint, (FUnknown*) controllerPoint })
                if (p != nullptr)
                    p->release();
            if (controller != nullptr)
            {
                controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }
            if (factory != nullptr)
                factory->release();
            if (module != nullptr)
            {
                // Called once the objects are gone but before dlclose, which may unmap the code it
                // runs.
                if (auto* exit = reinterpret_cast<bool (*)()> (::dlsym (module, "ModuleExit")))
                    exit();
                ::dlclose (module);
            }
        }

        void* module = nullptr;
        IPluginFactory* factory = nullptr;
        Vst::IComponent* component = nullptr;
        Vst::IEditController* controller = nullptr;
        Vst::IConnectionPoint* componentPoint = nullptr;
        Vst::IConnectionPoint* controllerPoint = nullptr;
    };

    // VST3 titles are UTF-16, so the cast only changes the character type to the one JUCE uses for
    // the same width.
    juce::String titleOf (const Vst::ParameterInfo& info)
    {
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
    }
} // namespace

TEST_F (Vst3Controller, ShowsItsOwnParametersAndOneBypassAndHidesTheMidiControllers)
{
    int visible = 0, hidden = 0, bypassFlags = 0;
    juce::StringArray visibleTitles;
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        if ((info.flags & Vst::ParameterInfo::kIsHidden) != 0)
        {
            ++hidden;
            // A hidden parameter must not be offered for automation either.
            EXPECT_EQ (info.flags & Vst::ParameterInfo::kCanAutomate, 0) << titleOf (info);
            continue;
        }
        ++visible;
        visibleTitles.add (titleOf (info));
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            ++bypassFlags;
            EXPECT_EQ (titleOf (info), "Bypass");
        }
    }
    EXPECT_EQ (visible, Tavi::numParameters + 1) << "our parameters and the program switch: " << visibleTitles.joinIntoString (", ");
    EXPECT_EQ (visibleTitles.strings.getLast(), "Program");
    // Titles are collected in controller order, so this also checks that Bypass sits at the same
    // index as in the parameter table.
    EXPECT_EQ (visibleTitles.indexOf ("Bypass"), Tavi::parameterIndex ("bypass"));
    // The search starts just after the first Bypass, so a hit would be a second one.
    EXPECT_EQ (visibleTitles.indexOf ("Bypass", false, Tavi::parameterIndex ("bypass") + 1), -1) << "one Bypass";
    EXPECT_EQ (bypassFlags, 1);
    // With 130 controller numbers in VST3, 16 channels give 2080 hidden parameters.
    EXPECT_EQ (hidden, 16 * Vst::kCountCtrlNumber) << "one per controller and channel";
}

TEST_F (Vst3Controller, MidiControllersStillMapToTheirHiddenParameters)
{
    Vst::IMidiMapping* mapping = nullptr;
    controller->queryInterface (Vst::IMidiMapping::iid, (void**) &mapping);
    ASSERT_NE (mapping, nullptr);
    // Channels count from 0, so these are the first, one in between and the last.
    for (const int16 channel : { 0, 9, 15 })
    {
        // Pitch bend is not a MIDI controller; VST3 numbers it after the 128 real ones, so it
        // tests the range beyond them.
        for (const int cc : { 1, 7, 74, (int) Vst::kPitchBend })
        {
            Vst::ParamID id = Vst::kNoParamId;
            ASSERT_EQ (mapping->getMidiControllerAssignment (0, channel, (Vst::CtrlNumber) cc, id), kResultTrue) << channel << " " << cc;
            Vst::ParameterInfo info {};
            bool found = false;
            // The loop stops at the match, which leaves info describing the parameter the mapping
            // named.
            for (int32 i = 0; i < controller->getParameterCount() && ! found; ++i)
                found = controller->getParameterInfo (i, info) == kResultOk && info.id == id;
            ASSERT_TRUE (found) << id;
            EXPECT_NE (info.flags & Vst::ParameterInfo::kIsHidden, 0) << titleOf (info);
        }
    }
    // Balances the queryInterface above; the fixture does not know about this pointer.
    mapping->release();
}
