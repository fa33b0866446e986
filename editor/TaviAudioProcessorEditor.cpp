/*
 * Builds the plugin window, passes clicks and keys on to the processor and keeps the display in
 * step with it. The processor holds the state: handlers write a parameter or call one of its
 * managers, and refreshControls and refreshKnobDecorations read the result back, as the 60 Hz
 * timer also does for changes from outside. The LFO popover, the MIDI map overlay and the preset
 * browser each cover the whole window, and opening one closes the others. The knobs must exist
 * before the first resize or refresh, since both use them unchecked.
 */
#include "editor/TaviAudioProcessorEditor.h"

#include "editor/PresetPillButton.h"
#include "editor/ThemeLogo.h"
#include "editor/ThemeSurfaces.h"
#include "editor/ThemeTexture.h"
#include "editor/ThemedMenu.h"
#include "engine/SyncRateTable.h"
#include "plugin/TaviAudioProcessor.h"

#include <cmath>

namespace Tavi
{

namespace
{
    // The parameter's plain value is an index into the rate table; rounding and the clamp keep a
    // value between or beyond the steps inside the array.
    juce::String syncRateText (float v)
    {
        return syncRateLabels[(size_t) juce::jlimit (0, numSyncRates - 1, juce::roundToInt (v))];
    }
    // Two decimals below 1 Hz and one from there on: 0.25 gives 0.25 Hz, 2.5 gives 2.5 Hz.
    juce::String freeRateText (float v) { return juce::String (v, v < 1.0f ? 2 : 1) + " Hz"; }
    // Values below 35 read as OFF; 35 itself is shown as 35 Hz.
    juce::String monoBassText (float v) { return v < 35.0f ? juce::String ("OFF") : juce::String (juce::roundToInt (v)) + " Hz"; }

    constexpr float meterEpsilon = 0.05f; // pixels of bar length that count as a change

    const char* const bundleAddress = "https://tobrel.audio/bundle";
    const char* const websiteAddress = "https://tobrel.audio";

    // refreshControls passes its labels through here on every timer tick, so an unchanged text is
    // left alone.
    void setTextIfChanged (juce::Button& button, const juce::String& text)
    {
        if (button.getButtonText() != text)
            button.setButtonText (text);
    }
} // namespace

TaviAudioProcessorEditor::TaviAudioProcessorEditor (TaviAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      presetPill (std::make_unique<PresetPillButton>()),
      lfoPopover (p),
      midiMapOverlay (p.midiTable),
      presetBrowser (p)
{
    hoverWatcher.onEnter = [this] { getTooltipWindow(); };
    hoverWatcher.onLeft = [this]
    {
        // The report can come from a child the mouse left for another one; the window stays while
        // any part of the editor is still under the mouse.
        if (! isMouseOver (true))
            tooltipWindow.reset();
    };
    // The true adds the events of all nested children; without it the buttons and knobs would hide
    // the mouse from the watcher.
    addMouseListener (&hoverWatcher, true);
    mutateButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    midiMapOverlay.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    midiMapOverlay.setWantsKeyboardFocus (true);

    setLookAndFeel (&lookAndFeel);
    // The Standalone is our process alone: its own window and menus (Options, the audio
    // settings) take the theme too. A host's process is never touched.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // An opaque component has to paint all of its area; the background layer is drawn over the
    // full local bounds for that.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    wireHeader();
    wireToggleRow();
    createKnobs();
    wireOverlays();

    refreshControls();
    refreshKnobDecorations();

    setResizable (true, true);
    setResizeLimits (700, 550, 1040, 820);
    // Leads to resized, which lays out the knobs through their pointers, so it comes after
    // createKnobs. 780 x 610 is also the size at which rowScale is 1.
    setSize (780, 610);
    startTimerHz (60);
}

TaviAudioProcessorEditor::~TaviAudioProcessorEditor()
{
    // The watcher goes first, so that no late mouse event makes a new tooltip window after the
    // reset.
    removeMouseListener (&hoverWatcher);
    tooltipWindow.reset();
    // The default is a process-wide pointer to a member of this editor, so it must not outlive the
    // editor. If another object has become the default meanwhile, it is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    stopTimer();
    processor.midiTable.cancelLearn();
    // JUCE requires components to let go of a look-and-feel before it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TaviAudioProcessorEditor::wireHeader()
{
    prevButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };

    auto& pill = *presetPill;
    pill.onOpenBrowser = [this] { openBrowser(); };
    pill.onFavouriteClicked = [this]
    {
        // With unsaved changes the heart stores the current state as a new user preset, and an
        // empty result means that this failed. Without them it toggles the current preset's
        // favourite flag.
        if (processor.presets.presetModified.load())
        {
            if (processor.presets.saveAsNewUserPreset (true).isNotEmpty())
            {
                refreshControls();
                presetPill->startSavedFlash();
            }
            else
                showPresetFailure ("Not saved");
        }
        else if (const auto key = processor.presets.getCurrentPresetKey(); key.isNotEmpty())
        {
            // The returned state is compared with the one aimed for: a preset that is not a
            // favourite wants true, and false coming back means the change did not take.
            const bool wanted = ! processor.presets.isFavourite (key);
            if (processor.presets.toggleFavourite (key) != wanted)
                showPresetFailure ("Favorite not changed");
            refreshControls();
        }
    };
    pill.onSaveClicked = [this] { saveInPlaceOrName (false); };
    pill.onNameCommitted = [this] (const juce::String& name)
    {
        if (processor.presets.saveUserPreset (name))
        {
            refreshControls();
            presetPill->startSavedFlash();
        }
        else
            showPresetFailure ("Not saved");
        // The name field had the focus and is hidden now; the editor takes it so that its
        // shortcuts work again.
        grabKeyboardFocus();
    };

    mutateButton.setTooltip ("Mutate spatial trajectory, space, and motion (respects locked knobs)");
    mutateButton.onClick = [this]
    {
        processor.mutate (true);
        radar.clearTrail();
        refreshAll();
    };

    midiButton.setColour (juce::TextButton::buttonOnColourId, Theme::violet);
    midiButton.setTooltip ("Toggle MIDI Map Mode to bind any MIDI controller CC, Note, or Pitch Bend");
    // Asks the table and not the button, since map mode can also be ended by Escape, the browser
    // or the popover.
    midiButton.onClick = [this] { setMidiMapMode (! processor.midiTable.mapModeActive.load()); };

    infoButton.onClick = [this] { openInfoMenu(); };

    activeButton.onClick = [this]
    {
        // The parameter's own value decides, so one click also undoes a bypass set by the host.
        // The button is lit while bypass is off.
        if (auto* bypass = processor.parameters.getParameter (ParamIDs::bypass))
            setParameter (ParamIDs::bypass, bypass->getValue() < 0.5f ? 1.0f : 0.0f);
        refreshControls();
    };

    // None of these controls takes the keyboard focus, so the arrow keys and the save shortcut
    // stay with keyPressed. The casts give the list a single element type.
    for (juce::Component* c : { (juce::Component*) &prevButton, (juce::Component*) presetPill.get(), (juce::Component*) &nextButton,
                                (juce::Component*) &mutateButton, (juce::Component*) &midiButton, (juce::Component*) &activeButton,
                                (juce::Component*) &infoButton })
    {
        c->setWantsKeyboardFocus (false);
        addAndMakeVisible (*c);
    }

    radar.onPositionChanged = [this] (float x, float y)
    {
        // Each axis is a complete gesture of its own, so one report from the radar reaches the
        // host as two gestures.
        setParameter (ParamIDs::manualX, x);
        setParameter (ParamIDs::manualY, y);
    };
    radar.onDoubleClick = [this]
    {
        setParameter (ParamIDs::manualX, 0.0f);
        setParameter (ParamIDs::manualY, 0.65f);
        radar.clearTrail();
    };
    addAndMakeVisible (radar);
}

void TaviAudioProcessorEditor::wireToggleRow()
{
    for (int i = 0; i < numModes; ++i)
    {
        auto& button = modeButtons[(size_t) i];
        button.setButtonText (modeLabels[(size_t) i]);
        button.onClick = [this, i]
        {
            // The index is the mode's plain parameter value as well as its place in modeButtons
            // and modeLabels, so the three must keep the same order.
            setParameter (ParamIDs::mode, (float) i);
            radar.clearTrail();
            refreshControls();
        };
        button.setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    syncButton.onClick = [this] { flipSwitch (ParamIDs::sync); };
    dualButton.onClick = [this]
    {
        flipSwitch (ParamIDs::dualMode);
        radar.clearTrail();
    };
    directionButton.onClick = [this] { flipSwitch (ParamIDs::reverseDir); };
    reactButton.onClick = [this] { flipSwitch (ParamIDs::reactOn); };
    headModelButton.onClick = [this]
    {
        // Switches between the two models by what the engine settings say now, so a change made by
        // the host is respected.
        const bool binaural = processor.makeEngineSettings().headModel == (int) HeadModel::binaural;
        setParameter (ParamIDs::headModel, (float) (binaural ? HeadModel::classic : HeadModel::binaural));
        refreshControls();
    };
    for (auto* b : { &syncButton, &dualButton, &directionButton, &reactButton, &headModelButton })
    {
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (*b);
    }
}

// Makes two SPEED knobs on separate parameters, one for synced and one for free running. They
// share slot 0 and one place in the row, and refreshControls shows the one in use.
void TaviAudioProcessorEditor::createKnobs()
{
    auto& state = processor.parameters;
    speedSyncKnob = std::make_unique<Theme::TaviKnob> ("SPEED", state, ParamIDs::syncRate, syncRateText);
    speedFreeKnob = std::make_unique<Theme::TaviKnob> ("SPEED", state, ParamIDs::freeHz, freeRateText);
    radiusKnob = std::make_unique<Theme::TaviKnob> ("RADIUS", state, ParamIDs::radius);
    depthKnob = std::make_unique<Theme::TaviKnob> ("3D DEPTH", state, ParamIDs::depth);
    dopplerKnob = std::make_unique<Theme::TaviKnob> ("DOPPLER", state, ParamIDs::doppler);
    airKnob = std::make_unique<Theme::TaviKnob> ("AIR", state, ParamIDs::air);
    monoBassKnob = std::make_unique<Theme::TaviKnob> ("MONO BASS", state, ParamIDs::monoBassHz, monoBassText);
    mixKnob = std::make_unique<Theme::TaviKnob> ("MIX", state, ParamIDs::mix);

    const auto knobs = allKnobs();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto* knob = knobs[i];
        // Turns the position in allKnobs into a slot: 0 and 1, the two SPEED knobs, give 0; 2
        // gives 1, and so on up to 7, which gives 6.
        const int slot = juce::jmax (0, (int) i - 1);
        // Relies on the target kinds from Rate to Mix being declared in the slots' order; a new
        // kind between them would make a knob learn for the wrong target.
        const int kind = (int) MidiTargetKind::Rate + slot;

        knob->onLfoRequested = [this, slot] (Theme::TaviKnob& k)
        {
            // The map overlay would otherwise stay on top of the popover.
            if (processor.midiTable.mapModeActive.load())
                endMidiMapMode();
            hideBrowser();
            // The popover fills the editor, so the knob's area is handed over in the editor's
            // coordinates.
            lfoPopover.openFor (slot, k.getLabel(), getLocalArea (&k, k.getLocalBounds()));
        };
        knob->onLockToggled = [this, slot] (bool locked)
        {
            processor.knobLocks[(size_t) slot] = locked;
            // Both SPEED knobs must agree on the lock, or it would seem to vanish when sync is
            // switched.
            if (slot == 0)
            {
                speedSyncKnob->setLocked (locked);
                speedFreeKnob->setLocked (locked);
            }
        };
        knob->onLearnMidi = [this, kind] { startLearn (kind); };
        knob->setWantsKeyboardFocus (false);

        // One SPEED knob starts hidden. Which one must agree with the initial lastSync, as
        // refreshControls swaps them on a change of that value.
        if (knob == speedFreeKnob.get())
            addChildComponent (*knob);
        else
            addAndMakeVisible (*knob);
    }
}

void TaviAudioProcessorEditor::wireOverlays()
{
    lfoPopover.onChanged = [this]
    {
        refreshKnobDecorations();
        refreshControls();
    };
    addChildComponent (lfoPopover);

    midiMapOverlay.getTargets = [this] { return buildTargetList(); };
    // The MIDI button stays reachable under the overlay, so that a second click can leave map
    // mode.
    midiMapOverlay.getPassThroughAreas = [this] { return std::vector<juce::Rectangle<int>> { midiButton.getBounds() }; };
    midiMapOverlay.onChanged = [this]
    {
        midiButton.setToggleState (processor.midiTable.mapModeActive.load(), juce::dontSendNotification);
        repaint();
    };
    addChildComponent (midiMapOverlay);

    presetBrowser.onPresetChanged = [this]
    {
        radar.clearTrail();
        refreshControls();
        refreshKnobDecorations();
    };
    presetBrowser.onClose = [this]
    {
        grabKeyboardFocus();
        repaint();
    };
    presetBrowser.onOpening = [this]
    {
        // Both the pill and the info menu open the browser; closing the other overlays here covers
        // the two of them.
        hidePopover();
        if (processor.midiTable.mapModeActive.load())
            endMidiMapMode();
    };
    addChildComponent (presetBrowser);
}

// The order is fixed: the two SPEED knobs first, then slots 1 to 6. createKnobs,
// refreshKnobDecorations and getKnobForSlot derive slot numbers from it.
std::array<Theme::TaviKnob*, 8> TaviAudioProcessorEditor::allKnobs() const noexcept
{
    return { speedSyncKnob.get(), speedFreeKnob.get(), radiusKnob.get(), depthKnob.get(),
             dopplerKnob.get(),   airKnob.get(),       monoBassKnob.get(), mixKnob.get() };
}

Theme::TaviKnob& TaviAudioProcessorEditor::getKnobForSlot (int slot) noexcept
{
    // Slot 0 is the SPEED knob in view. For the others the array is one ahead: slot 3 is index 4,
    // DOPPLER, and a slot past 6 gives MIX.
    if (slot <= 0)
        return speedSyncKnob->isVisible() ? *speedSyncKnob : *speedFreeKnob;
    return *allKnobs()[(size_t) juce::jmin (slot + 1, 7)];
}

//==============================================================================
void TaviAudioProcessorEditor::setParameter (const char* parameterID, float plainValue)
{
    if (auto* parameter = processor.parameters.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

// Meant for two-state parameters: the normalised value is above 0.5 when on, so 0 and 1 can be
// written without conversion. The refresh shows the result without waiting for the timer.
void TaviAudioProcessorEditor::flipSwitch (const char* parameterID)
{
    if (auto* parameter = processor.parameters.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
    refreshControls();
}

void TaviAudioProcessorEditor::refreshAll()
{
    refreshControls();
    refreshKnobDecorations();
}

void TaviAudioProcessorEditor::stepPreset (int delta)
{
    presetBrowser.stepSelection (delta, true);
    radar.clearTrail();
    refreshAll();
}

// Overwrites a user preset under its own name without asking. For any other preset, or when a new
// name is forced, it opens the name field, and the saving happens later in the pill's
// onNameCommitted.
void TaviAudioProcessorEditor::saveInPlaceOrName (bool forceNewName)
{
    if (forceNewName || ! processor.presets.getIdentity().isUserPreset)
    {
        presetPill->beginNameEntry (processor.presets.suggestUserPresetName());
        return;
    }
    if (processor.presets.saveUserPreset (processor.presets.getCurrentPresetName()))
    {
        refreshControls();
        presetPill->startSavedFlash();
    }
    else
        showPresetFailure ("Not saved");
}

void TaviAudioProcessorEditor::showPresetFailure (const juce::String& what)
{
    const auto why = processor.presets.getLastFailure();
    presetPill->showFailure (what + ": " + (why.isNotEmpty() ? why : juce::String ("the file could not be written")));
}

// Reads the processor's state into the header, the mode row and the switches. It runs on every
// tick and after many handlers, so it has to stay free of side effects on the state: toggle states
// are set without notification, so that showing a value does not act like a click.
void TaviAudioProcessorEditor::refreshControls()
{
    const auto settings = processor.makeEngineSettings();
    const auto key = processor.presets.getCurrentPresetKey();
    const bool favourite = processor.presets.isFavourite (key);
    presetPill->setPresetState (processor.presets.getCurrentPresetName(), favourite, processor.presets.presetModified.load(),
                                processor.presets.getIdentity().isUserPreset);

    for (int i = 0; i < numModes; ++i)
        modeButtons[(size_t) i].setToggleState (i == settings.mode, juce::dontSendNotification);
    syncButton.setToggleState (settings.sync, juce::dontSendNotification);
    setTextIfChanged (syncButton, settings.sync ? "SYNC" : "FREE");
    dualButton.setToggleState (settings.dualMode, juce::dontSendNotification);
    setTextIfChanged (dualButton, settings.dualMode ? "DUAL" : "SINGLE");
    directionButton.setToggleState (settings.reverseDir, juce::dontSendNotification);
    setTextIfChanged (directionButton, settings.reverseDir ? "CCW" : "CW");
    reactButton.setToggleState (settings.reactOn, juce::dontSendNotification);
    const bool binaural = settings.headModel == (int) HeadModel::binaural;
    headModelButton.setToggleState (binaural, juce::dontSendNotification);
    setTextIfChanged (headModelButton, juce::String (headModelLabels[binaural ? 1 : 0]).toUpperCase());
    // The version tells when the HRTF set has changed; a refusal shown by loadHrtfFile stays on
    // the radar until then.
    if (const auto version = processor.hrtf.getVersion(); version != lastHrtfVersion)
    {
        lastHrtfVersion = version; // a set came in: the last refusal is old news
        radar.setNotice (processor.hrtf.getNotice());
    }
    activeButton.setToggleState (! settings.bypass, juce::dontSendNotification);
    setTextIfChanged (activeButton, settings.bypass ? "BYPASS" : "ACTIVE");

    const auto mapMode = processor.midiTable.mapModeActive.load();
    midiButton.setToggleState (mapMode, juce::dontSendNotification);
    const auto mappings = processor.midiTable.countActiveMappings();
    // The count is left out in map mode and when there are no mappings; three mappings read MIDI
    // 3.
    setTextIfChanged (midiButton, mappings == 0 || mapMode ? juce::String ("MIDI") : "MIDI " + juce::String (mappings));

    // The SPEED knobs have the same bounds, so exactly one of them is to be visible.
    if (settings.sync != lastSync)
    {
        lastSync = settings.sync;
        speedSyncKnob->setVisible (lastSync);
        speedFreeKnob->setVisible (! lastSync);
    }
}

// Gives each knob its parameter's value, its slot's LFO state and output, and its lock. Both SPEED
// knobs are served from slot 0, the hidden one too, so it is current when sync swaps them.
void TaviAudioProcessorEditor::refreshKnobDecorations()
{
    const auto knobs = allKnobs();
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const int slot = juce::jmax (0, (int) i - 1);
        const auto lfo = processor.lfoBank.getSlot (slot);
        knobs[i]->followParameter();
        knobs[i]->setLfoDisplay (lfo.enabled, lfo.shape, processor.lfoBank.getOutput (slot));
        knobs[i]->setLocked (processor.knobLocks[(size_t) slot]);
    }
    if (lfoPopover.isVisible())
        lfoPopover.repaint();
}

void TaviAudioProcessorEditor::timerCallback()
{
    // A jump of the motion from outside the editor (MIDI, a host's program change) starts a
    // fresh trail, as the editor's own preset and mode changes do.
    const auto settings = processor.makeEngineSettings();
    // Mode, dual mode and preset key together stand for the motion; a turned knob leaves them
    // alike and so keeps the trail.
    const MotionIdentity motion { settings.mode, settings.dualMode, processor.presets.getCurrentPresetKey() };
    if (motion != lastMotion)
    {
        lastMotion = motion;
        radar.clearTrail();
    }
    // Comes after the trail is cleared, so that the first frame of a new motion is kept.
    radar.pushFrame (processor.readout, settings);

    // The bars are compared in pixels before and after the new peaks are read, so a level change
    // too small to see costs no repaint.
    const auto barsBefore = meterBarWidths();
    meterLeft = EngineReadout::load (processor.readout.peakLeft);
    meterRight = EngineReadout::load (processor.readout.peakRight);
    const auto bars = meterBarWidths();
    const bool meterMoved = std::abs (bars.first - barsBefore.first) > meterEpsilon || std::abs (bars.second - barsBefore.second) > meterEpsilon;
    presetPill->updateFlash();
    refreshAll();

    // A change of state may concern the mappings, so the open overlay is redrawn then; while a
    // learn is armed it is redrawn on every tick.
    const auto version = processor.stateVersion.load();
    if (version != lastStateVersion)
    {
        lastStateVersion = version;
        if (midiMapOverlay.isVisible())
            midiMapOverlay.repaint();
    }
    else if (midiMapOverlay.isVisible() && processor.midiTable.learnArmed.load())
        midiMapOverlay.repaint();

    if (lfoPopover.isVisible())
        lfoPopover.repaint (lfoPopover.getPreviewBounds().expanded (2));

    // Limited to the meter and a 4 pixel margin; paint copies the cached background there and
    // draws the bars over it.
    if (meterMoved)
        repaint (meterBounds.expanded (4));
}

// Makes the window if there is none. The hover watcher destroys it when the mouse leaves, so the
// returned reference must not be kept.
Theme::TaviTooltipWindow& TaviAudioProcessorEditor::getTooltipWindow()
{
    if (tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<Theme::TaviTooltipWindow> (*this);
        tooltipWindow->tipFor = [this] (juce::Component& c) { return tooltipFor (c); };
    }
    return *tooltipWindow;
}

//==============================================================================
void TaviAudioProcessorEditor::hideBrowser()
{
    if (presetBrowser.isVisible())
    {
        // Hiding the browser from outside has to end like its own closing, so onClose is called by
        // hand. That gives the focus to the editor, which callers must allow for.
        presetBrowser.setVisible (false);
        if (presetBrowser.onClose)
            presetBrowser.onClose();
    }
}

void TaviAudioProcessorEditor::hidePopover()
{
    if (lfoPopover.isVisible())
        lfoPopover.setVisible (false);
}

// Leaves map mode without touching the focus or the other overlays, for callers about to open one.
// Clearing mapModeActive rests on cancelLearn: the flag is not written here, and refreshControls
// would light the button again if it stayed set.
void TaviAudioProcessorEditor::endMidiMapMode()
{
    processor.midiTable.cancelLearn();
    midiButton.setToggleState (false, juce::dontSendNotification);
    midiMapOverlay.setVisible (false);
    repaint();
}

void TaviAudioProcessorEditor::setMidiMapMode (bool on)
{
    if (on)
    {
        // The other overlays close first: hideBrowser hands the focus to the editor, and the map
        // overlay below must be the last to take it.
        hidePopover();
        hideBrowser();
        processor.midiTable.mapModeActive = true;
    }
    else
        processor.midiTable.cancelLearn();

    midiButton.setToggleState (on, juce::dontSendNotification);
    midiMapOverlay.setVisible (on);
    if (on)
    {
        midiMapOverlay.toFront (true);
        midiMapOverlay.grabKeyboardFocus();
    }
    repaint();
}

// Starts a learn for one knob straight from that knob, turning map mode on if needed. The learn is
// armed once the overlay is up, and the last repaint is for the newly armed target.
void TaviAudioProcessorEditor::startLearn (int kind)
{
    hidePopover();
    hideBrowser();
    processor.midiTable.mapModeActive = true;
    midiButton.setToggleState (true, juce::dontSendNotification);
    midiMapOverlay.setVisible (true);
    midiMapOverlay.toFront (true);
    midiMapOverlay.grabKeyboardFocus();
    repaint();
    processor.midiTable.armLearn (kind, 0);
    midiMapOverlay.repaint();
}

void TaviAudioProcessorEditor::openBrowser()
{
    presetBrowser.openBrowser();
}

//==============================================================================
std::vector<TargetItem> TaviAudioProcessorEditor::buildTargetList() const
{
    std::vector<TargetItem> targets;
    const auto add = [&targets, this] (const juce::Component* c, MidiTargetKind kind, int sub, const juce::String& label,
                                       bool compact)
    {
        if (c != nullptr && c->isVisible())
            targets.push_back ({ getLocalArea (c, c->getLocalBounds()).toFloat(), (int) kind, sub, label, 6.5f, compact });
    };

    add (&prevButton, MidiTargetKind::PreviousPreset, 0, "Previous Preset", true);
    add (&nextButton, MidiTargetKind::NextPreset, 0, "Next Preset", true);
    add (&mutateButton, MidiTargetKind::Mutate, 0, "Mutate", true);
    add (&activeButton, MidiTargetKind::BypassToggle, 0, "Bypass / Active", false);

    // The two positions have no component of their own; they get 88 x 24 boxes in the radar's
    // lower corners, 14 pixels in from the sides.
    const auto r = radar.getBounds().toFloat();
    targets.push_back ({ { r.getX() + 14.0f, r.getBottom() - 34.0f, 88.0f, 24.0f }, (int) MidiTargetKind::PositionX, 0,
                         "Radar Position X", 6.0f, false });
    targets.push_back ({ { r.getRight() - 102.0f, r.getBottom() - 34.0f, 88.0f, 24.0f }, (int) MidiTargetKind::PositionY, 0,
                         "Radar Position Y", 6.0f, false });

    // The modes share one target kind, and the sub index tells them apart.
    for (int i = 0; i < numModes; ++i)
        add (&modeButtons[(size_t) i], MidiTargetKind::Mode, i, juce::String ("Mode: ") + modeLabels[(size_t) i], false);

    add (&syncButton, MidiTargetKind::SyncToggle, 0, "Sync / Free", false);
    add (&dualButton, MidiTargetKind::DualToggle, 0, "Single / Dual", false);
    add (&directionButton, MidiTargetKind::DirectionToggle, 0, "Direction CW / CCW", false);
    add (&reactButton, MidiTargetKind::ReactToggle, 0, "Audio React", false);

    // The SPEED knobs count as one Rate target, placed over the one in view.
    add (speedSyncKnob->isVisible() ? speedSyncKnob.get() : speedFreeKnob.get(), MidiTargetKind::Rate, 0, "Speed", false);
    add (radiusKnob.get(), MidiTargetKind::Radius, 0, "Radius", false);
    add (depthKnob.get(), MidiTargetKind::Depth, 0, "3D Depth", false);
    add (dopplerKnob.get(), MidiTargetKind::Doppler, 0, "Doppler", false);
    add (airKnob.get(), MidiTargetKind::Air, 0, "Distance Air", false);
    add (monoBassKnob.get(), MidiTargetKind::MonoBass, 0, "Mono Bass", false);
    add (mixKnob.get(), MidiTargetKind::Mix, 0, "Mix", false);
    return targets;
}

//==============================================================================
juce::PopupMenu TaviAudioProcessorEditor::createInfoMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (openBrowserItem, "Open Preset Browser...");
    menu.addItem (saveAsItem, "Save Current as User Preset...");
    menu.addItem (resetItem, "Reset to Default (Celestial 360 Orbit)");
    menu.addItem (mutateItem, "Mutate Space");

    int enabledLfos = 0;
    for (int slot = 0; slot < numKnobSlots; ++slot)
        enabledLfos += processor.lfoBank.getSlot (slot).enabled ? 1 : 0;
    if (enabledLfos > 0)
        menu.addItem (clearLfosItem, "Clear All Knob LFOs (" + juce::String (enabledLfos) + ")");

    if (const auto mappings = processor.midiTable.countActiveMappings(); mappings > 0)
        menu.addItem (clearMappingsItem, "Clear All MIDI Mappings (" + juce::String (mappings) + ")");

    menu.addSeparator();
    // The text holds bytes outside ASCII, which juce::String takes correctly through fromUTF8 and
    // not through its plain constructor.
    menu.addItem (loadHrtfItem, juce::String::fromUTF8 ("Load HRTF (SOFA)\xe2\x80\xa6"));
    if (processor.hrtf.getUserPath().isNotEmpty())
        menu.addItem (builtInHrtfItem, "Use the Built-in HRTF (KEMAR)");

    menu.addSeparator();
    menu.addSectionHeader ("MORE FROM TOBREL AUDIO");
    menu.addItem (bundleItem, "Explore Tobrel Full-Pass Bundle ($99)...");
    menu.addItem (websiteItem, "Visit tobrel.audio: Orvane, Sablewick, Thistlegate & Morrowline...");
    return menu;
}

void TaviAudioProcessorEditor::openInfoMenu()
{
    // The menu answers later, possibly after the editor has been closed; the SafePointer is null
    // by then and the result is dropped.
    juce::Component::SafePointer<TaviAudioProcessorEditor> safeThis (this);
    Theme::showThemedMenu (createInfoMenu(), *this, juce::PopupMenu::Options().withTargetComponent (&infoButton).withParentComponent (this),
                           [safeThis] (int result)
                           {
                               if (auto* editor = safeThis.getComponent())
                                   editor->handleInfoMenuResult (result);
                           });
}

// JUCE reports 0 for a dismissed menu, which falls to the default case, so no item may use 0 as
// its number.
void TaviAudioProcessorEditor::handleInfoMenuResult (int result)
{
    switch (result)
    {
        case resetItem:
            // Index 0 has to stay the preset that the menu's text names.
            processor.presets.loadFactoryPreset (0, true);
            radar.clearTrail();
            refreshAll();
            break;
        case bundleItem: juce::URL (bundleAddress).launchInDefaultBrowser(); break;
        case websiteItem: juce::URL (websiteAddress).launchInDefaultBrowser(); break;
        case mutateItem:
            processor.mutate (true);
            radar.clearTrail();
            refreshAll();
            break;
        case clearLfosItem:
            for (int slot = 0; slot < numKnobSlots; ++slot)
                processor.lfoBank.resetSlot (slot);
            // The LFOs count as part of the preset, so clearing them marks it as modified by hand.
            processor.presets.presetModified = true;
            refreshKnobDecorations();
            break;
        case clearMappingsItem:
            processor.midiTable.clearAllMappings();
            refreshControls();
            midiMapOverlay.repaint();
            break;
        case openBrowserItem: openBrowser(); break;
        case saveAsItem: presetPill->beginNameEntry (processor.presets.suggestUserPresetName()); break;
        case loadHrtfItem:
        {
            // Kept in a member because launchAsync returns at once and the chooser must live until
            // its callback has run.
            hrtfChooser = std::make_unique<juce::FileChooser> ("Load HRTF (SOFA)", juce::File(), "*.sofa");
            juce::Component::SafePointer<TaviAudioProcessorEditor> safeThis (this);
            hrtfChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                      [safeThis] (const juce::FileChooser& chooser)
                                      {
                                          // A cancelled dialog gives an empty File, which is
                                          // ignored.
                                          if (auto* editor = safeThis.getComponent(); editor != nullptr && chooser.getResult() != juce::File())
                                              editor->loadHrtfFile (chooser.getResult());
                                      });
            break;
        }
        case builtInHrtfItem:
            processor.hrtf.useBuiltIn();
            refreshControls();
            break;
        default: break;
    }
}

// On failure the head model stays as it was and the radar shows the reason. On success the
// binaural model is switched on, and refreshControls replaces the radar's notice if the set's
// version has moved on.
bool TaviAudioProcessorEditor::loadHrtfFile (const juce::File& file)
{
    juce::String error;
    if (! processor.hrtf.loadFile (file.getFullPathName(), error))
    {
        radar.setNotice ("HRTF not loaded (" + file.getFileName() + "): " + error + " The current set stays.");
        return false;
    }
    setParameter (ParamIDs::headModel, (float) HeadModel::binaural);
    refreshControls();
    return true;
}

//==============================================================================
bool TaviAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // An open browser gets all keys first, those handled below included.
    if (presetBrowser.isVisible())
        return presetBrowser.keyPressed (key);

    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    // Escape closes one layer at a time, the popover before map mode. With neither open the key
    // goes unhandled, so that the host can use it.
    if (code == juce::KeyPress::escapeKey)
    {
        if (lfoPopover.isVisible())
        {
            lfoPopover.setVisible (false);
            return true;
        }
        if (processor.midiTable.mapModeActive.load())
        {
            setMidiMapMode (false);
            return true;
        }
    }

    // In JUCE the command key is Cmd on macOS and Ctrl elsewhere. With Shift a new name is asked
    // for even on a user preset.
    if (mods.isCommandDown() && (code == 'S' || code == 's'))
    {
        saveInPlaceOrName (mods.isShiftDown());
        return true;
    }

    // While a name is being typed the arrows must not load another preset.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && ! presetPill->isNaming())
    {
        stepPreset (code == juce::KeyPress::upKey ? -1 : 1);
        return true;
    }

    return false;
}

//==============================================================================
void TaviAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Everything in it follows from the window's size, which the layer is kept for already.
    backgroundLayer.draw (g, getLocalBounds(), 0, [this] (juce::Graphics& layer) { paintBackground (layer); });

    if (! meterBounds.isEmpty())
    {
        const auto m = meterBounds.toFloat();
        // Two bars of 5 pixels fill the 18 pixel box: 3 + 5 + 2 + 5 + 3.
        const auto bh = (18.0f - 8.0f) / 2.0f;
        const auto bars = meterBarWidths();
        // Inside the meter's own box: the renderer builds a fill's coverage over the whole
        // clip's bounds, which reach down to the knob row while a knob's arc moves.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (meterBounds);
        g.setColour (Theme::accentBright.withAlpha (0.88f));
        g.fillRoundedRectangle (m.getX() + 3.0f, m.getY() + 3.0f, bars.first, bh, 1.5f);
        g.fillRoundedRectangle (m.getX() + 3.0f, m.getY() + 5.0f + bh, bars.second, bh, 1.5f);
    }
}

// What does not move: the window's surface, the header line, the logo, the two panels and the
// meter's frame.
void TaviAudioProcessorEditor::paintBackground (juce::Graphics& g) const
{
    // Anything added here that depends on more than the window's size needs a changing key in
    // paint, which passes a fixed 0; otherwise the cached picture goes stale.
    Theme::fillWindowBackground (g, getLocalBounds());

    g.setColour (Theme::outline.withAlpha (0.85f));
    g.drawLine (14.0f, 54.0f, (float) (getWidth() - 14), 54.0f, 1.0f);

    Theme::drawLogo (g, logoBounds.toFloat());
    Theme::drawPanel (g, toggleRowBounds.toFloat(), 12.0f);
    Theme::drawPanel (g, knobRowBounds.toFloat(), 12.0f);

    if (! meterBounds.isEmpty())
    {
        const auto m = meterBounds.toFloat();
        g.setColour (Theme::bgAbyss);
        g.fillRoundedRectangle (m, 4.0f);
        g.setColour (Theme::edge);
        g.drawRoundedRectangle (m, 4.0f, 0.8f);
    }
}

float TaviAudioProcessorEditor::rowScale() const noexcept
{
    // The smaller ratio counts, and the rows never shrink below their default: 1040 x 610 gives 1,
    // and 1040 x 820 gives 1.333.
    return juce::jlimit (1.0f, 1040.0f / 780.0f, std::min ((float) getWidth() / 780.0f, (float) getHeight() / 610.0f));
}

std::pair<float, float> TaviAudioProcessorEditor::meterBarWidths() const noexcept
{
    // The span is the box less 3 pixels at each end, 44 of 50. The square root lifts low levels: a
    // peak of 0.25 fills half of it, 22 pixels.
    const auto span = (float) meterBounds.getWidth() - 6.0f;
    return { juce::jlimit (0.0f, 1.0f, std::sqrt (meterLeft)) * span, juce::jlimit (0.0f, 1.0f, std::sqrt (meterRight)) * span };
}

void TaviAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();

    // The logo and the previous button hang on the left edge, the other buttons and the meter on
    // the right, and the pill takes the room between. At w = 780 it runs from 146 to 481, four
    // pixels before the next button at 485.
    logoBounds = { 16, 13, 88, 28 };
    infoButton.setBounds (w - 44, 13, 30, 28);
    activeButton.setBounds (w - 109, 13, 60, 28);
    midiButton.setBounds (w - 169, 13, 54, 28);
    meterBounds = { w - 225, 18, 50, 18 };

    prevButton.setBounds (116, 13, 26, 28);
    presetPill->setBounds (146, 13, w - 445, 28);
    nextButton.setBounds (w - 295, 13, 26, 28);
    mutateButton.setBounds (w - 263, 13, 30, 28);

    // The toggle and knob rows keep their default heights up to the default size and grow in
    // proportion beyond it; the radar takes what is left.
    const float grow = rowScale();
    const auto scaled = [grow] (int pixels) { return juce::roundToInt ((float) pixels * grow); };
    // Laid out from the bottom up. At 780 x 610 the knob row starts at 610 - 14 - 124 = 472, the
    // toggle row at 472 - 10 - 48 = 414, and the radar gets 414 - 10 - 64 = 340 pixels.
    knobRowBounds = { 14, h - 14 - scaled (124), w - 28, scaled (124) };
    toggleRowBounds = { 14, knobRowBounds.getY() - 10 - scaled (48), w - 28, scaled (48) };
    radar.setBounds (14, 64, w - 28, juce::jmax (180, toggleRowBounds.getY() - 10 - 64));

    // The switches take the width their longest label needs, the mode buttons share the rest.
    const std::array<std::pair<juce::TextButton*, int>, 5> switches { { { &syncButton, 38 }, { &dualButton, 48 },
                                                                        { &directionButton, 34 }, { &reactButton, 42 },
                                                                        { &headModelButton, 64 } } };
    // Four gaps of 5 and the five widths, 226 in all, make 246.
    int switchesWidth = 5 * ((int) switches.size() - 1);
    for (const auto& sw : switches)
        switchesWidth += sw.second;
    const int iw = juce::jmax (0, (w - 28) - 20);
    const int sg = juce::jmin (iw, switchesWidth);
    const int mg = iw - sg;
    // Six buttons with five gaps of 5, so the numbers must follow a change of numModes. At w = 780
    // the modes have 732 - 246 = 486 pixels, each button gets (486 - 12 - 25) / 6 = 74, and the
    // switches start at 14 + 486 + 10 = 510.
    const int bw = (mg - juce::jmin (mg, 12) - 25) / 6;
    const int rowY = toggleRowBounds.getY() + scaled (9), rowH = scaled (30);
    for (int i = 0; i < numModes; ++i)
        modeButtons[(size_t) i].setBounds (24 + i * (bw + 5), rowY, bw, rowH);
    int switchX = 14 + mg + 10;
    for (const auto& [button, width] : switches)
    {
        button->setBounds (switchX, rowY, width, rowH);
        switchX += width + 5;
    }

    // Seven places for eight knobs, as the two SPEED knobs lie on top of each other. At w = 780
    // each is 728 / 7 = 104 wide.
    const int kw = juce::jmax (0, (w - 28) - 24) / 7;
    const int knobY = knobRowBounds.getY() + scaled (9), knobH = scaled (106);
    speedSyncKnob->setBounds (26, knobY, kw, knobH);
    speedFreeKnob->setBounds (26, knobY, kw, knobH);
    int n = 1;
    for (auto* knob : { radiusKnob.get(), depthKnob.get(), dopplerKnob.get(), airKnob.get(), monoBassKnob.get(), mixKnob.get() })
        knob->setBounds (26 + kw * (n++), knobY, kw, knobH);

    for (juce::Component* overlay : { (juce::Component*) &lfoPopover, (juce::Component*) &midiMapOverlay,
                                      (juce::Component*) &presetBrowser })
        overlay->setBounds (getLocalBounds());

    // Map mode's hint: along the radar's bottom, between its two position targets.
    const auto r = radar.getBounds();
    // The X target ends 14 + 88 = 102 pixels in from the radar's left, so the hint starts 10 after
    // it and ends 10 before the Y target. The 34 and 24 must match the boxes in buildTargetList.
    midiMapOverlay.setHintArea ({ r.getX() + 112, r.getBottom() - 34, juce::jmax (0, r.getWidth() - 224), 24 });
}

} // namespace Tavi
