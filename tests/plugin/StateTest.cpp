/*
 * Saves and restores the processor's state and checks that a round trip loses nothing, that the
 * XML document keeps its layout, and that damaged or partial input is refused or filled in by
 * rule. The usual path is that edit moves a processor away from its defaults, save or saveXml
 * captures it, a test may alter the document, and restore or restoreXml loads it. stateVersion
 * goes up by one with an accepted restore and stays put for a refused one. The edited constants
 * are shared and const, so tests can compare against them after a restore.
 */
#include "plugin/TaviAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Tavi;

namespace
{
    juce::MemoryBlock save (TaviAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    // getXmlFromBinary strips the binary wrapper that getStateInformation put round the XML, and
    // gives null when the block does not hold one.
    std::unique_ptr<juce::XmlElement> saveXml (TaviAudioProcessor& p)
    {
        const auto block = save (p);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    void restore (TaviAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    void restoreXml (TaviAudioProcessor& p, const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        restore (p, block);
    }

    // Goes through the notifying call, so listeners hear the change and the preset is marked
    // modified, bypass excepted. The parameter takes 0 to 1, hence the conversion.
    void setPlain (TaviAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    float rawValue (const TaviAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

    juce::XmlElement* paramElement (juce::XmlElement& root, const char* id)
    {
        for (auto* e : root.getChildWithTagNameIterator ("PARAM"))
            if (e->getStringAttribute ("id") == id)
                return e;
        return nullptr;
    }

    int countChildren (const juce::XmlElement& root, const char* tag)
    {
        int n = 0;
        for (auto* e : root.getChildWithTagNameIterator (tag))
            n += e != nullptr;
        return n;
    }

    // A state far from a new processor's in every field the format carries.
    const std::map<juce::String, float> editedValues {
        { "mode", 3.0f }, { "sync", 0.0f }, { "syncRate", 2.0f }, { "freeHz", 3.7f }, { "radius", 0.41f },
        { "depth", 0.33f }, { "doppler", 0.9f }, { "air", 0.12f }, { "monoBassHz", 211.0f }, { "mix", 0.57f },
        { "dualMode", 1.0f }, { "reverseDir", 1.0f }, { "reactOn", 1.0f }, { "manualX", -0.4f }, { "manualY", 0.2f },
        { "bypass", 1.0f },
    };
    // Slots 0, 3 and 6 are enabled and the other four stay at their defaults, so a save has gaps
    // to keep in place.
    const std::array<KnobLfoSlot, numKnobSlots> editedSlots {
        KnobLfoSlot { true, 3, 2, -0.61f, false }, KnobLfoSlot {}, KnobLfoSlot {}, KnobLfoSlot { true, 2, 8, 0.2f, true },
        KnobLfoSlot {}, KnobLfoSlot {}, KnobLfoSlot { true, 1, 0, 1.0f, true },
    };
    // Slots 1 and 5 are locked, neither of them an enabled LFO slot, so mixing up the two arrays
    // would show.
    const std::array<bool, numKnobSlots> editedLocks { false, true, false, false, false, true, false };

    // Order matters at the end: presetModified is set last, so its value does not depend on what
    // the parameter changes before it did to it. The preset name holds <, >, & and quotes to make
    // sure the XML escapes them.
    void edit (TaviAudioProcessor& p)
    {
        for (const auto& [id, value] : editedValues)
            setPlain (p, id.toRawUTF8(), value);
        for (int slot = 0; slot < numKnobSlots; ++slot)
            p.lfoBank.setSlot (slot, editedSlots[(size_t) slot]);
        p.knobLocks = editedLocks;
        p.presets.setIdentity ({ 12, true, "Pad <M3> & \"wide\"" });
        p.presets.presetModified = true;
    }

    void expectSlots (const TaviAudioProcessor& p, const std::array<KnobLfoSlot, numKnobSlots>& expected)
    {
        for (int slot = 0; slot < numKnobSlots; ++slot)
            EXPECT_EQ (p.lfoBank.getSlot (slot), expected[(size_t) slot]) << "slot " << slot;
    }

    std::array<KnobLfoSlot, numKnobSlots> allDefaultSlots() { return {}; }

    std::array<KnobLfoSlot, numKnobSlots> withSlot (int index, KnobLfoSlot slot)
    {
        auto slots = allDefaultSlots();
        slots[(size_t) index] = slot;
        return slots;
    }
} // namespace

TEST (State, RoundTripRestoresEveryField)
{
    TaviAudioProcessor source;
    edit (source);
    const auto block = save (source);

    TaviAudioProcessor target; // starts with preset 0's radius and air LFOs
    restore (target, block);

    for (const auto& [id, value] : editedValues)
    {
        // Two copies are checked, the raw atomic and the parameter's own value, because a restore
        // could update one and leave the other behind.
        const auto* param = target.parameters.getParameter (id);
        EXPECT_NEAR (rawValue (target, id.toRawUTF8()), value, 1e-6f) << id;
        EXPECT_NEAR (param->convertFrom0to1 (param->getValue()), value, 1e-6f) << id;
    }
    expectSlots (target, editedSlots);
    EXPECT_EQ (target.knobLocks, editedLocks);
    EXPECT_EQ (target.presets.getIdentity().presetIndex, 12);
    EXPECT_TRUE (target.presets.getIdentity().isUserPreset);
    EXPECT_EQ (target.presets.getIdentity().userPresetName, "Pad <M3> & \"wide\"");
    EXPECT_TRUE (target.presets.presetModified);
    EXPECT_EQ (target.stateVersion.load(), 1);

    // A second restore counts again, and saving gives back the same document.
    restore (target, block);
    EXPECT_EQ (target.stateVersion.load(), 2);
    // Compares bytes, so attribute and child order have to be stable too.
    EXPECT_EQ (save (target), block);
}

TEST (State, DocumentLayout)
{
    TaviAudioProcessor p;
    edit (p);
    const auto xml = saveXml (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("TaviState"));

    const juce::StringArray rootAttributes { "presetIndex", "isUserPreset", "userPresetName", "presetModified" };
    ASSERT_GE (xml->getNumAttributes(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (xml->getAttributeName (i), rootAttributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("isUserPreset"), "1");

    EXPECT_EQ (countChildren (*xml, "PARAM"), numParameters);
    EXPECT_EQ (paramElement (*xml, "monoBassHz")->getDoubleAttribute ("value"), 211.0);

    // Only enabled slots, in slot order, depth as the float widened.
    const auto* lfos = xml->getChildByName ("KnobLfos");
    ASSERT_NE (lfos, nullptr);
    ASSERT_EQ (lfos->getNumChildElements(), 3);
    const int ids[] { 0, 3, 6 };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (lfos->getChildElement (i)->getIntAttribute ("id", -1), ids[i]);
    const auto* first = lfos->getChildElement (0);
    EXPECT_EQ (first->getIntAttribute ("shape"), 3);
    EXPECT_EQ (first->getIntAttribute ("rate"), 2);
    // -0.61f widened to double is not the same number as -0.61, so the literal needs the cast for
    // an exact match.
    EXPECT_EQ (first->getDoubleAttribute ("depth"), (double) -0.61f);
    EXPECT_EQ (first->getStringAttribute ("bi"), "0");

    const auto* locks = xml->getChildByName ("KnobLocks");
    ASSERT_NE (locks, nullptr);
    EXPECT_EQ (locks->getNumAttributes(), 7);
    for (int i = 0; i < numKnobSlots; ++i)
        EXPECT_EQ (locks->getStringAttribute ("k" + juce::String (i)), editedLocks[(size_t) i] ? "1" : "0");

    EXPECT_NE (xml->getChildByName ("MidiMappings"), nullptr);
}

TEST (State, SavingAfterARestoreKeepsOneOfEachChild)
{
    TaviAudioProcessor p;
    edit (p);
    auto xml = saveXml (p);

    // Even a state that carries the children twice does not make them accumulate.
    for (const char* tag : { "KnobLfos", "KnobLocks", "MidiMappings" })
        xml->addChildElement (new juce::XmlElement (*xml->getChildByName (tag)));
    restoreXml (p, *xml);
    // The second pass would double the children again if a restore added to the old ones instead
    // of replacing them.
    restoreXml (p, *saveXml (p));

    const auto again = saveXml (p);
    for (const char* tag : { "KnobLfos", "KnobLocks", "MidiMappings" })
        EXPECT_EQ (countChildren (*again, tag), 1) << tag;
    EXPECT_EQ (countChildren (*again, "PARAM"), numParameters);
    expectSlots (p, editedSlots);
}

TEST (State, UnreadableBlocksChangeNothing)
{
    TaviAudioProcessor reference;
    edit (reference);
    const auto xml = saveXml (reference);
    const auto valid = save (reference);

    // Builds the block by hand: magic number, length of the text with its closing zero, the text,
    // the zero. A text of 10 bytes gives a length of 11 and a block of 4 + 4 + 11 = 19 bytes. The
    // default magic is the one JUCE expects.
    const auto wrapped = [] (const juce::String& text, juce::uint32 magic = 0x21324356)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    // A deep copy with just the tag changed, so the root's name is the sole reason for refusal.
    auto otherRoot = *xml;
    otherRoot.setTagName ("OtherState");

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The rows fail at different depths: too short, wrong magic, text that does not parse, wrong
    // root. The last keeps 12 bytes, the 8 of the header and 4 of the text, while the length still
    // promises all of it.
    const Case cases[] {
        { "empty", {} },
        { "plain text", juce::MemoryBlock ("hello, not a state", 18) },
        { "raw XML without the wrapper", juce::MemoryBlock (xml->toString().toRawUTF8(), xml->toString().getNumBytesAsUTF8()) },
        { "wrong magic number", wrapped (xml->toString(), 0x21324357) },
        { "wrapper around text that is not XML", wrapped ("<TaviState presetIndex=\"3\"><PARAM id=") },
        { "wrapper around garbage", wrapped ("\x01\x02\x03 definitely not xml") },
        { "root of another name", wrapped (otherRoot.toString (juce::XmlElement::TextFormat().singleLine())) },
        { "truncated block", juce::MemoryBlock (valid.getData(), 12) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TaviAudioProcessor p;
        edit (p);
        // Saving before and after compares the whole state at once, so a block that is half
        // applied and then dropped would show.
        const auto before = save (p);
        p.setStateInformation (c.bytes.getData(), (int) c.bytes.getSize());
        EXPECT_EQ (save (p), before);
        EXPECT_EQ (p.stateVersion.load(), 0);
    }

    TaviAudioProcessor p;
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (p.stateVersion.load(), 0);
}

TEST (State, MissingAndOutOfRangeValuesTakeDefaultsAndClamps)
{
    // Makes a change that swaps the KnobLfos element for one with the given slots. An empty text
    // removes the element and adds none back, which is the missing-element case. The text is held
    // as a String because the function runs later, and addChildElement takes ownership of the
    // released element.
    const auto replaceLfos = [] (const char* slots)
    {
        return [text = juce::String (slots)] (juce::XmlElement& root)
        {
            root.removeChildElement (root.getChildByName ("KnobLfos"), true);
            if (text.isNotEmpty())
                root.addChildElement (juce::parseXML ("<KnobLfos>" + text + "</KnobLfos>").release());
        };
    };

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> change;
        std::function<void (const TaviAudioProcessor&)> check;
    };
    // Numbers are pulled to the nearer end: presetIndex 99 becomes 39, shape 9 becomes 4, rate -2
    // becomes 0, depth 1.5 becomes 1.0. Missing attributes of a slot take shape 0, rate 6, depth
    // 0.38 and bi true, and a Slot that is present counts as enabled. Slots without an entry go
    // back to their defaults.
    const Case cases[] {
        { "presetIndex -3", [] (auto& x) { x.setAttribute ("presetIndex", -3); },
          [] (auto& p) { EXPECT_EQ (p.presets.getIdentity().presetIndex, 0); } },
        { "presetIndex 99", [] (auto& x) { x.setAttribute ("presetIndex", 99); },
          [] (auto& p) { EXPECT_EQ (p.presets.getIdentity().presetIndex, 39); } },
        { "no root attributes",
          [] (auto& x) { for (auto* a : { "presetIndex", "isUserPreset", "userPresetName", "presetModified" }) x.removeAttribute (a); },
          [] (auto& p) { EXPECT_EQ (p.presets.getIdentity().presetIndex, 0); EXPECT_FALSE (p.presets.getIdentity().isUserPreset); EXPECT_TRUE (p.presets.getIdentity().userPresetName.isEmpty()); EXPECT_FALSE (p.presets.presetModified); } },
        { "no KnobLfos", replaceLfos (""),
          [&] (auto& p) { expectSlots (p, allDefaultSlots()); } },
        { "Slot id 7 and a Slot without id are ignored", replaceLfos (R"(<Slot id="7" shape="2"/><Slot shape="1"/><Other id="1"/>)"),
          [&] (auto& p) { expectSlots (p, allDefaultSlots()); } },
        { "shape 9, rate -2, depth 1.5", replaceLfos (R"(<Slot id="2" shape="9" rate="-2" depth="1.5" bi="1"/>)"),
          [&] (auto& p) { expectSlots (p, withSlot (2, { true, 4, 0, 1.0f, true })); } },
        { "shape -1, rate 12, depth -7", replaceLfos (R"(<Slot id="2" shape="-1" rate="12" depth="-7"/>)"),
          [&] (auto& p) { expectSlots (p, withSlot (2, { true, 0, 8, -1.0f, true })); } },
        { "depth far outside float range", replaceLfos (R"(<Slot id="2" depth="1e300"/>)"),
          [&] (auto& p) { expectSlots (p, withSlot (2, { true, 0, 6, 1.0f, true })); } },
        { "a Slot with only its id", replaceLfos (R"(<Slot id="4"/>)"),
          [&] (auto& p) { expectSlots (p, withSlot (4, { true, 0, 6, 0.38f, true })); } },
        { "a later Slot of the same id wins", replaceLfos (R"(<Slot id="5" shape="1"/><Slot id="5" shape="3" rate="2" depth="-0.25" bi="0"/>)"),
          [&] (auto& p) { expectSlots (p, withSlot (5, { true, 3, 2, -0.25f, false })); } },
        { "no KnobLocks", [] (auto& x) { x.removeChildElement (x.getChildByName ("KnobLocks"), true); },
          [] (auto& p) { EXPECT_EQ (p.knobLocks, (std::array<bool, numKnobSlots> {})); } },
        { "KnobLocks with k2 only", [] (auto& x) { auto* l = x.getChildByName ("KnobLocks"); l->removeAllAttributes(); l->setAttribute ("k2", 1); },
          [] (auto& p) { EXPECT_EQ (p.knobLocks, (std::array<bool, numKnobSlots> { false, false, true })); } },
        { "a PARAM without value takes the parameter default", [] (auto& x) { paramElement (x, "radius")->removeAttribute ("value"); },
          [] (auto& p) { EXPECT_FLOAT_EQ (rawValue (p, "radius"), 0.78f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TaviAudioProcessor source;
        edit (source);
        for (int slot = 0; slot < numKnobSlots; ++slot)
            source.lfoBank.setSlot (slot, { true, 2, 1, 0.9f, false }); // every slot enabled before the restore
        source.knobLocks.fill (true);
        auto xml = saveXml (source);
        c.change (*xml);

        // Loaded back into the same processor, with all slots on and all locks set, so anything
        // missing from the XML has to be reset and not left as it was.
        restoreXml (source, *xml);
        c.check (source);
        EXPECT_EQ (source.stateVersion.load(), 1);
    }
}

TEST (State, BooleansSnapAndValuesAreVisibleAtOnce)
{
    TaviAudioProcessor p;
    auto xml = saveXml (p);
    // 0.7 and the halfway 0.5 snap to on, 0.3 to off. 400 is above the range of monoBassHz and
    // ends at its top, 300, which is 1.0 normalised.
    paramElement (*xml, "dualMode")->setAttribute ("value", 0.7);
    paramElement (*xml, "reactOn")->setAttribute ("value", 0.3);
    paramElement (*xml, "sync")->setAttribute ("value", 0.5);
    paramElement (*xml, "radius")->setAttribute ("value", 0.5);
    paramElement (*xml, "monoBassHz")->setAttribute ("value", 400.0);

    restoreXml (p, *xml);

    struct Case
    {
        const char* id;
        float normalised;
        float plain;
    };
    const Case cases[] {
        { "dualMode", 1.0f, 1.0f }, { "reactOn", 0.0f, 0.0f }, { "sync", 1.0f, 1.0f },
        { "radius", 0.5f, 0.5f }, { "monoBassHz", 1.0f, 300.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (p.parameters.getParameter (c.id)->getValue(), c.normalised);
        EXPECT_EQ (rawValue (p, c.id), c.plain);
    }
    // Read straight after the restore, with no block or housekeeping in between, so the settings
    // cannot depend on either.
    EXPECT_TRUE (p.makeEngineSettings().dualMode);
    EXPECT_EQ (p.makeEngineSettings().radius, 0.5f);
}

TEST (State, RestoreKeepsTheSavedModifiedFlag)
{
    struct Case
    {
        bool saved;
        bool before;
    };
    // All four pairs are needed, because loading the parameters changes them and could raise the
    // flag by itself: saved false has to win over both that and an earlier true.
    for (const auto& c : { Case { true, false }, Case { false, true }, Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE (testing::Message() << "saved " << c.saved << ", before " << c.before);
        TaviAudioProcessor source;
        edit (source); // every parameter differs from a new processor's
        source.presets.presetModified = c.saved;
        const auto block = save (source);

        TaviAudioProcessor target;
        target.presets.presetModified = c.before;
        restore (target, block);
        EXPECT_EQ (target.presets.presetModified.load(), c.saved);
        // Left up, suppressModified would make later edits go unmarked.
        EXPECT_FALSE (target.presets.suppressModified.load());

        // Edits after the restore mark the preset again.
        setPlain (target, "radius", 0.9f);
        EXPECT_TRUE (target.presets.presetModified.load());
    }
}

TEST (State, RestoreNotifiesEveryParameterAndLeavesPhasesRunning)
{
    // Counts calls by parameter index. operator[] starts a new index at 0, so a parameter that was
    // never heard reads as 0 and fails the check.
    struct CountingListener : juce::AudioProcessorParameter::Listener
    {
        std::map<int, int> calls;
        void parameterValueChanged (int index, float) override { ++calls[index]; }
        void parameterGestureChanged (int, bool) override {}
    };

    TaviAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 5; ++block)
        p.processBlock (buffer, midi);
    const double radiusPhase = p.lfoBank.getPhase ((int) KnobSlot::Radius);
    // The phase has to be above 0 first, or a restore that reset it to 0 would go unnoticed.
    ASSERT_GT (radiusPhase, 0.0);

    CountingListener listener;
    for (auto* param : p.getParameters())
        param->addListener (&listener);

    restore (p, save (p)); // nothing changes, yet every control hears its value

    for (auto* param : p.getParameters())
    {
        // listener is destroyed before p, so the parameters have to let go of it here.
        param->removeListener (&listener);
        EXPECT_GE (listener.calls[param->getParameterIndex()], 1) << param->getName (32);
    }
    // Exact, as no block has run since the phase was read; any difference would come from the
    // restore.
    EXPECT_EQ (p.lfoBank.getPhase ((int) KnobSlot::Radius), radiusPhase);
    EXPECT_EQ (p.stateVersion.load(), 1);
}
