#include "gui/PresetBrowser.h"

#include "gui/PresetFiles.h"
#include "gui/Window.h"

void PresetPath::setText (juce::String newText)
{
    text = std::move (newText);
    repaint();
}

void PresetPath::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x20282727));
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
    g.setColour (juce::Colour (0xff282727));
    g.setFont (juce::Font (14.0f));
    g.drawText (text, 8, 0, juce::jmax (getWidth() - 8, 0), getHeight(), juce::Justification (justification), true);
}

PresetBrowser::PresetBrowser (juce::File start, const juce::Array<juce::File>* r, std::vector<juce::String> e)
    : roots (r), currentFile (start), extensions (std::move (e))
{
    styleWindowButton (upButton);
    styleWindowButton (cancelButton);
    styleWindowButton (confirmButton);
    upButton.onClick = [this] { goUp(); };
    // The owner may destroy this browser from these; nothing here runs after them.
    cancelButton.onClick = [this] { onCancel(); };
    confirmButton.onClick = [this] { onConfirm(); };

    addAndMakeVisible (pathLine);
    addAndMakeVisible (upButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
    createColumns();
    navigateTo (start);
}

PresetBrowser::~PresetBrowser() = default;

bool PresetBrowser::isRoot (const juce::File& f) const
{
    if (roots != nullptr)
        for (const auto& root : *roots)
            if (isSameFile (root, f))
                return true;
    return false;
}

void PresetBrowser::showRootsInLeftColumn()
{
    auto& left = *columns[0];
    left.files.clearQuick();
    if (roots != nullptr)
        left.files.addArray (*roots);
    left.rebuildItems();
}

void PresetBrowser::createColumns()
{
    columns.clear();
    for (int i = 0; i < 2; ++i)
    {
        auto column = std::make_unique<PresetFileViewer> (extensions);
        auto* c = column.get();
        c->onItemClicked = [c] (PresetItem* row)
        {
            if (row != nullptr)
                c->onFileClicked (row->file);
        };
        c->onFileClicked = [this] (juce::File f) { navigateTo (f); };
        addAndMakeVisible (*c);
        columns.push_back (std::move (column));
    }
    showRootsInLeftColumn();
    resized();
}

void PresetBrowser::navigateTo (juce::File target)
{
    showProblem ({});
    currentFile = target;
    pathLine.setText (target.getFullPathName());

    // The chain of (folder, marked entry) pairs from the outermost inwards.
    std::vector<std::pair<juce::File, juce::File>> chain;
    // A root that could not be created (no permission) still reads as a folder, an empty one.
    const bool targetIsFolder = target.isDirectory() || isRoot (target);
    chain.emplace_back (targetIsFolder ? target : target.getParentDirectory(), targetIsFolder ? juce::File() : target);

    auto f = targetIsFolder ? target : target.getParentDirectory();
    for (int guard = 0; guard < 4096; ++guard)
    {
        const auto p = f.getParentDirectory();
        if (isSameFile (p, f))
            break;
        chain.insert (chain.begin(), { p, f });
        if (isRoot (f))
            break;
        f = p;
    }

    const int k = (int) chain.size(), n = (int) columns.size();
    for (int j = 0; j < n; ++j)
    {
        auto& column = *columns[(size_t) j];
        if (k < n && j >= k)
        {
            column.folder = juce::File();
            column.rebuildItems();
            continue;
        }

        const auto& [folder, entry] = chain[(size_t) (k >= n ? j + k - n : j)];
        if (! isSameFile (column.folder, folder))
        {
            column.folder = folder;
            column.rebuildItems();
            column.listFolder (entry);
            column.scrollToFile (entry);
        }
        else
        {
            column.listFolder (entry);
        }
    }

    onFileChosen (currentFile);
}

void PresetBrowser::goUp()
{
    const auto parent = currentFile.getParentDirectory();
    if (isSameFile (parent, currentFile) || isRoot (currentFile))
        return;

    navigateTo (parent);
    if (isRoot (currentFile))
        showRootsInLeftColumn();
}

void PresetBrowser::scrollToFile (const juce::File& file)
{
    for (auto& column : columns)
        column->scrollToFile (file);
}

void PresetBrowser::unmark (const juce::File& file)
{
    currentFile = file.getParentDirectory();
    pathLine.setText (currentFile.getFullPathName());
    for (auto& column : columns)
        for (auto& row : column->items)
            if (row->selected && isSameFile (row->file, file))
                column->container.selectItem (nullptr, false);
}

void PresetBrowser::showProblem (const juce::String& message)
{
    if (problem == message)
        return;
    problem = message;
    repaint();
}

void PresetBrowser::resized()
{
    const int w = getWidth(), h = getHeight();
    const int side = juce::jmin (w, 96);
    upButton.setBounds (w - side + 16, 12, juce::jmax (side - 32, 0), 24);
    pathLine.setBounds (16, 12, juce::jmax (w - side - 32, 0), 24);
    cancelButton.setBounds (16, h - 36, juce::jmax (w / 2 - 32, 0), 24);
    confirmButton.setBounds (w / 2 + 16, h - 36, juce::jmax (w - w / 2 - 32, 0), 24);

    const int n = (int) columns.size();
    if (n == 0)
        return;
    const int width = (w - 32 * n) / n;
    int space = w > 32 ? w - 32 : 0;
    int x = 16;
    for (auto& column : columns)
    {
        const int cw = juce::jmin (space, width);
        column->setBounds (x, 56, cw, juce::jmax (h - 112, 0));
        space -= cw;
        const int gap = juce::jmin (space, 32);
        space -= gap;
        x += cw + gap;
    }
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> line (0, h - juce::jmin (h, 48), w, juce::jmin (h, 48));
    paintSeparatorLine (line, juce::Colour (windowColours::accent), g);

    if (problem.isNotEmpty())
    {
        // Between the path line and the columns.
        g.setColour (juce::Colour (windowColours::problem));
        g.setFont (juce::Font (14.0f));
        g.drawText (problem, 24, 36, juce::jmax (w - 48, 0), 20, juce::Justification::centredLeft, true);
    }
}
