#include "gui/PresetSelector.h"

#include "core/EmbeddedResources.h"
#include "gui/DeferredDelete.h"
#include "gui/PresetFiles.h"

void ButtonBrowse::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    g.drawText (text, getLocalBounds(), juce::Justification::horizontallyCentred | juce::Justification::top, true);
}

PresetSelector::PresetSelector (Listener* l, std::vector<juce::String> e)
    : extensions (std::move (e)), listener (l)
{
    roots.add (getFactoryPresetsFolder());
    roots.add (getUserPresetsFolder());
    currentFile = roots[0];

    addAndMakeVisible (browseButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    browseButton.onClick = [this] { openBrowser(); };
    saveButton.onClick = [this] { requestSave(); };
    previousButton.onClick = [this] { selectPreviousPreset(); };
    nextButton.onClick = [this] { selectNextPreset(); };
    updateText();
}

PresetSelector::~PresetSelector() = default;

void PresetSelector::resized()
{
    saveButton.setBounds (0, 0, 40, 16);
    browseButton.setBounds (48, 0, 132, 16);
    previousButton.setBounds (188, 0, 16, 16);
    nextButton.setBounds (208, 0, 16, 16);
}

void PresetSelector::setCurrentFile (juce::File file, bool dontNavigateBrowser, bool reportChoice)
{
    if (file.getFullPathName().isEmpty())
        return;

    currentFile = file;
    updateText();

    if (browser != nullptr && ! dontNavigateBrowser)
    {
        // The browser reports where it went; that is this file, reported below once.
        const juce::ScopedValueSetter<bool> quiet (navigatingBrowser, true);
        browser->navigateTo (currentFile);
    }

    if (reportChoice && ! isFolder (currentFile) && listener != nullptr)
        listener->presetChosen (this, currentFile);
}

void PresetSelector::updateText()
{
    const bool none = currentFile.getFullPathName().isEmpty() || isFolder (currentFile);
    browseButton.setName (prefix + (none ? juce::String ("select preset") : presetDisplayName (currentFile)));
}

bool PresetSelector::isFolder (const juce::File& f) const
{
    return f.isDirectory() || roots.contains (f);
}

juce::File PresetSelector::getRootFolder() const
{
    for (const auto& root : roots)
        if (currentFile.isAChildOf (root) || currentFile.getFullPathName().equalsIgnoreCase (root.getFullPathName()))
            return root;
    return {};
}

void PresetSelector::step (int direction)
{
    const auto list = findPresetFiles (getRootFolder(), extensions);
    const int n = list.size();
    if (n == 0)
        return;

    int i = -1;
    for (int k = 0; k < n && i < 0; ++k)
        if (list.getReference (k).getFullPathName().equalsIgnoreCase (currentFile.getFullPathName()))
            i = k;

    int next;
    if (direction > 0)
        next = (i + 1) % n;
    else
        next = i < 0 ? n - 1 : (i - 1 + n) % n;

    const auto chosen = list[next];
    setCurrentFile (chosen, false);
    if (browser != nullptr)
        browser->scrollToFile (chosen);
}

void PresetSelector::selectNextPreset() { step (1); }
void PresetSelector::selectPreviousPreset() { step (-1); }

void PresetSelector::openBrowser()
{
    discardBrowser();
    browser = std::make_unique<PresetBrowser> (currentFile, &roots, extensions);
    browser->navigateTo (currentFile);
    browser->onFileChosen = [this] (juce::File f)
    {
        if (! navigatingBrowser)
            setCurrentFile (f, true);
    };
    browser->onCancel = [this] { closeBrowser (false); };
    browser->onConfirm = [this] { closeBrowser (true); };

    if (listener != nullptr)
        listener->browserOpened (this, browser.get());
}

void PresetSelector::closeBrowser (bool confirmed)
{
    bool keepBrowser = false;
    if (listener != nullptr)
    {
        if (confirmed)
            listener->browserConfirmed (this, keepBrowser);
        else
            listener->browserCancelled (this, keepBrowser);
    }
    if (! keepBrowser)
        discardBrowser();
}

void PresetSelector::discardBrowser()
{
    // Cancel and confirm run inside the browser's own button action.
    deleteSoon (browser);
}

void PresetSelector::requestSave()
{
    if (listener == nullptr)
        return;
    listener->saveRequested (this, isFolder (currentFile) ? currentFile : currentFile.getParentDirectory());
}
