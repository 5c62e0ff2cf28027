#include "gui/ComboSelector.h"

//==============================================================================
ComboSelectorOptions::ComboSelectorOptions (juce::Component& a, Listener& l)
    : listener (&l), anchor (&a), watcher (a, [this] (juce::Point<int> delta) {
          if (isOnDesktop())
              setBounds (getBounds() + delta);
      })
{
    setAlwaysOnTop (true);
}

ComboSelectorOptions::~ComboSelectorOptions()
{
    // Whatever happens to its owner, no click anywhere may reach a list that is gone.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void ComboSelectorOptions::open (const std::vector<juce::String>& texts, int selected)
{
    auto* parent = anchor->getParentComponent();
    if (parent == nullptr)
        return;

    parent->addAndMakeVisible (this);
    selectedIndex = selected;
    items = texts;
    setBounds (anchor->getX(), anchor->getBottom(), anchor->getWidth(), rowHeight * (int) items.size());
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    opened = true;
}

void ComboSelectorOptions::close (bool leaveDesktopNow)
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    opened = false;

    if (leaveDesktopNow)
    {
        if (isOnDesktop())
            removeFromDesktop();
        return;
    }

    // The window whose click is being handled must not go while JUCE still
    // delivers that click to it.
    setVisible (false);
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ComboSelectorOptions> (this)] {
        if (safe != nullptr && ! safe->opened && safe->isOnDesktop())
            safe->removeFromDesktop();
    });
}

int ComboSelectorOptions::rowAt (juce::Point<int> p) const
{
    const int n = (int) items.size();
    if (n == 0 || p.x < 0 || p.x >= getWidth() || p.y < 0 || p.y >= getHeight())
        return -1;
    const int perRow = getHeight() / n;
    return juce::jlimit (0, n - 1, perRow > 0 ? p.y / perRow : 0);
}

void ComboSelectorOptions::mouseDown (const juce::MouseEvent& e)
{
    if (! opened)
        return;

    const int row = rowAt (e.getEventRelativeTo (this).getPosition());
    close (false);
    if (row >= 0)
        listener->optionChosen (row);
}

void ComboSelectorOptions::mouseMove (const juce::MouseEvent& e)
{
    const int row = opened ? rowAt (e.getEventRelativeTo (this).getPosition()) : -1;
    if (row >= 0 && row != highlightIndex)
    {
        highlightIndex = row;
        repaint();
    }
}

void ComboSelectorOptions::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xffe4e7ee));
    g.setColour (juce::Colour (0xffd9dde6));
    g.drawRect (0, 0, w, h, 1);

    g.setColour (juce::Colour (0xffced2d9));
    g.fillRect (0, selectedIndex * rowHeight, w, juce::jmin (h, rowHeight));
    g.fillRect (0, highlightIndex * rowHeight, w, juce::jmin (h, rowHeight));

    int y = 0, remaining = h;
    for (const auto& item : items)
    {
        const int r = juce::jmin (remaining, rowHeight);
        g.setColour (juce::Colour (0xff000000));
        g.drawText (item, 16, y, juce::jmax (w - 16, 0), r, juce::Justification::centredLeft, true);
        y += r;
        remaining -= r;
        g.setColour (juce::Colour (0xffedeff3));
        g.fillRect (0, y, w, 1);
    }
}

//==============================================================================
ComboSelector::ComboSelector() : list (*this, *this)
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    previousButton.onClick = [this] { stepBack(); };
    nextButton.onClick = [this] { stepForward(); };
}

ComboSelector::~ComboSelector()
{
    // Closing the editor with the list open takes the list away with it.
    list.close (true);
}

void ComboSelector::resized()
{
    const int w = getWidth(), h = getHeight();
    const int next = juce::jmin (w, 16);
    nextButton.setBounds (w - next, 0, next, h);
    const int previous = juce::jmin (w - 16, 16);
    previousButton.setBounds (w - 16 - previous, 0, juce::jmax (previous, 0), h);
}

void ComboSelector::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff000000));
    g.drawText ("Matter : ", 16, 0, juce::jmax (w - 16, 0), h, juce::Justification::centredLeft, true);

    if (selectedIndex >= 0 && selectedIndex < (int) items.size())
        g.drawText (items[(size_t) selectedIndex], 0, 0, juce::jmax (w - 48, 0), h,
                    juce::Justification::centredRight, true);
}

void ComboSelector::mouseUp (const juce::MouseEvent&)
{
    if (list.getParentComponent() != nullptr)
        list.close (true);
    else if (getParentComponent() != nullptr)
        list.open (items, selectedIndex);
}

void ComboSelector::optionChosen (int index)
{
    selectedIndex = index;
    onChange (index);
    repaint();
}

void ComboSelector::stepBack()
{
    if (items.empty())
        return;
    selectedIndex = juce::jmax (selectedIndex - 1, 0);
    onChange (selectedIndex);
    repaint();
}

void ComboSelector::stepForward()
{
    if (items.empty())
        return;
    selectedIndex = juce::jmin (selectedIndex + 1, (int) items.size() - 1);
    onChange (selectedIndex);
    repaint();
}
