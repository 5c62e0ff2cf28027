#include "gui/PresetSelector.h"

#include "core/EmbeddedResources.h"
#include "gui/DeferredDelete.h"
#include "gui/PresetFiles.h"
#include "gui/Window.h"

void ButtonBrowse::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000));
    g.drawText (text, getLocalBounds(), juce::Justification::horizontallyCentred | juce::Justification::top, true);
}

PresetProblemLine::PresetProblemLine()
{
    setInterceptsMouseClicks (false, false);
}

void PresetProblemLine::setText (const juce::String& newText)
{
    if (text == newText)
        return;
    text = newText;
    repaint();
}

void PresetProblemLine::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;
    g.setColour (juce::Colour (windowColours::problem));
    g.setFont (juce::Font (11.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

PresetSelector::PresetSelector (Listener* l, std::vector<juce::String> e)
    : extensions (std::move (e)), listener (l)
{
    roots.add (getFactoryPresetsFolder());
    roots.add (getUserPresetsFolder());
    currentFile = roots[0];
    stepPosition = currentFile;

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

    const auto previous = currentFile;
    currentFile = file;
    stepPosition = file;
    problemLine.setText ({});
    updateText();

    if (browser != nullptr && ! dontNavigateBrowser)
        navigateBrowserQuietly (currentFile);

    if (! reportChoice || isFolder (currentFile) || listener == nullptr || listener->presetChosen (this, currentFile))
        return;

    // Nothing was loaded: naming the refused file would pass its name off as
    // the sound that plays, and a save under that name would overwrite it.
    currentFile = previous;
    updateText();
    if (browser != nullptr)
    {
        // The browser stays in the refused file's folder, marking the loaded
        // preset when it is there and nothing otherwise.
        if (isSameFile (previous.getParentDirectory(), file.getParentDirectory()))
            navigateBrowserQuietly (previous);
        else
            browser->unmark (file);
    }
    showUnreadable (file);
}

void PresetSelector::navigateBrowserQuietly (const juce::File& target)
{
    // The browser reports where it went; the caller has dealt with that already.
    const juce::ScopedValueSetter<bool> quiet (navigatingBrowser, true);
    browser->navigateTo (target);
}

juce::String PresetSelector::unreadableMessage (const juce::File& file)
{
    return "\"" + presetDisplayName (file) + "\" could not be read.";
}

void PresetSelector::showUnreadable (const juce::File& file)
{
    const auto message = unreadableMessage (file);
    problemLine.setText (message);
    if (browser != nullptr)
        browser->showProblem (message);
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
    return rootOf (currentFile);
}

juce::File PresetSelector::rootOf (const juce::File& file) const
{
    for (const auto& root : roots)
        if (file.isAChildOf (root) || isSameFile (file, root))
            return root;
    return {};
}

void PresetSelector::step (int direction)
{
    const auto list = findPresetFiles (rootOf (stepPosition), extensions);
    const int n = list.size();
    if (n == 0)
        return;

    int i = -1;
    for (int k = 0; k < n && i < 0; ++k)
        if (isSameFile (list.getReference (k), stepPosition))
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
