#include "gui/PresetListView.h"

#include "gui/PresetFiles.h"

namespace
{
constexpr juce::uint32 rowHighlight = 0xffced2d9;
constexpr juce::uint32 faint = 0x20282727;
constexpr juce::uint32 ink = 0xff282727;


void passWheelToParent (juce::Component& c, const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    if (auto* parent = c.getParentComponent())
        parent->mouseWheelMove (e.getEventRelativeTo (parent), w);
}
} // namespace

//==============================================================================
void PresetItem::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PresetItem::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PresetItem::mouseUp (const juce::MouseEvent&)
{
    onClick (this);
}

void PresetItem::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    passWheelToParent (*this, e, w);
}

void PresetItem::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (selected || hovered)
        g.fillAll (juce::Colour (rowHighlight));

    g.setColour (juce::Colour (faint));
    g.fillRect (8, h - juce::jmin (h, 1), juce::jmax (w - 16, 0), juce::jmin (h, 1));

    g.setColour (juce::Colour (ink));
    g.setFont (juce::Font (14.0f));
    auto text = presetDisplayName (file);
    if (file.isDirectory())
        text << " / ";
    g.drawText (text, 8, 0, juce::jmax (w - 8, 0), h, juce::Justification::left, true);
}

//==============================================================================
void PresetContainer::selectItem (PresetItem* item, bool report)
{
    for (auto* child : getChildren())
        if (auto* row = dynamic_cast<PresetItem*> (child))
        {
            row->selected = (row == item);
            row->repaint();
        }
    if (report)
        onItemClicked (item);
}

void PresetContainer::layoutItems()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const int vw = parent->getWidth(), vh = parent->getHeight();
    const int n = getNumChildComponents();
    const int total = rowHeight * n;

    setSize (total > vh ? vw - PresetScroller::barWidth : vw, total);

    int y = getY();
    if (total < vh)
        y = 0;
    else if (y + total < vh)
        y = vh - total;
    setTopLeftPosition (0, y);

    for (int k = 0; k < n; ++k)
        getChildComponent (k)->setBounds (0, rowHeight * k, getWidth(), rowHeight);
}

void PresetContainer::childrenChanged()
{
    if (addingRows)
        return;
    for (auto* child : getChildren())
        if (auto* row = dynamic_cast<PresetItem*> (child))
            row->onClick = [this] (PresetItem* r) { selectItem (r, true); };
    layoutItems();
}

void PresetContainer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    passWheelToParent (*this, e, w);
}

//==============================================================================
PresetScroller::~PresetScroller()
{
    setTarget (nullptr);
}

void PresetScroller::setTarget (juce::Component* newTarget)
{
    if (target != nullptr)
        target->removeComponentListener (this);
    target = newTarget;
    if (target != nullptr)
        target->addComponentListener (this);
}

void PresetScroller::update()
{
    auto* parent = getParentComponent();
    if (! dragging && target != nullptr && parent != nullptr)
    {
        const int sh = getHeight();
        const int ch = target->getHeight();
        const int cy = target->getY();
        const int vw = parent->getWidth(), vh = parent->getHeight();

        thumbLength = (int) ((float) vh / (float) juce::jmax (ch, 1) * (float) sh);
        const int free = sh - thumbLength;
        thumbPosition = (float) std::abs (cy) / (float) juce::jmax (ch - sh, 1) * (float) free;
        thumbPosition = juce::jlimit (0.0f, juce::jmax ((float) free, 1.0f), thumbPosition);

        setVisible (ch > vh);
        setBounds (vw - juce::jmin (vw, barWidth), 0, juce::jmin (vw, barWidth), vh);
    }
    repaint();
}

void PresetScroller::dragTo (const juce::MouseEvent& e, bool continuing)
{
    if (! dragging)
    {
        const int y = e.getPosition().y;
        const float pos = thumbPosition;
        float top = pos;
        if ((float) y < pos)
            top = (float) y;
        else if ((float) y > pos + (float) thumbLength)
            top = (float) (y - thumbLength);
        dragAnchor = top;
        thumbPosition = top;
        dragging = true;
    }
    if (! continuing)
        dragging = false;

    const float free = (float) juce::jmax (getHeight() - thumbLength, 1);
    const float moved = (float) e.getDistanceFromDragStartY();
    thumbPosition = juce::jlimit (0.0f, free, (float) std::nearbyint (dragAnchor + moved));
    repaint();
    onScroll (juce::jlimit (0.0f, 1.0f, thumbPosition / free));
}

void PresetScroller::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    passWheelToParent (*this, e, w);
}

void PresetScroller::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (faint));
    g.fillRect (0, (int) thumbPosition, getWidth(), juce::jmax (thumbLength, 2));
}

//==============================================================================
PresetViewer::PresetViewer()
{
    container.onItemClicked = [this] (PresetItem* row) { onItemClicked (row); };
    scroller.setTarget (&container);
    scroller.onScroll = [this] (float ratio)
    {
        container.setBounds (0, (int) ((float) (getHeight() - container.getHeight()) * ratio),
                             container.getWidth(), container.getHeight());
    };
    scroller.scrollTo = [this] (int offset)
    {
        container.setBounds (0, offset, container.getWidth(), container.getHeight());
    };
    addAndMakeVisible (container);
    addAndMakeVisible (scroller);
}

PresetViewer::~PresetViewer()
{
    scroller.setTarget (nullptr);
    container.removeAllChildren();
}

void PresetViewer::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (container.getHeight() < getHeight())
        return;
    // One row per wheel event, whatever its size.
    int y = wheel.deltaY > 0 ? container.getY() + PresetContainer::rowHeight
                             : container.getY() - PresetContainer::rowHeight;
    y = juce::jlimit (getHeight() - container.getHeight(), 0, y);
    scroller.scrollTo (y);
}

void PresetViewer::paint (juce::Graphics& g)
{
    if (! items.empty())
        return;
    g.setColour (juce::Colour (ink));
    g.setFont (juce::Font (14.0f));
    g.drawText ("no files to show", getLocalBounds(), juce::Justification::centred, true);
}

void PresetViewer::scrollToFile (const juce::File& file)
{
    const int ch = container.getHeight(), vh = getHeight();
    if (ch < vh)
        return;
    for (auto& row : items)
        if (isSameFile (row->file, file))
        {
            scroller.scrollTo (juce::jlimit (vh - ch, 0, -row->getY()));
            return;
        }
    scroller.scrollTo (0);
}

//==============================================================================
PresetFileViewer::PresetFileViewer (std::vector<juce::String> e) : extensions (std::move (e))
{
    onItemClicked = [this] (PresetItem* row)
    {
        if (row != nullptr)
            onFileClicked (row->file);
    };
}

void PresetFileViewer::listFolder (const juce::File& child)
{
    bool present = false;
    for (const auto& f : files)
        present = present || isSameFile (f, child);

    if (! present)
    {
        files = listPresetFolder (folder, extensions);
        rebuildItems();
    }

    PresetItem* mark = nullptr;
    for (auto& row : items)
        if (mark == nullptr && isSameFile (row->file, child))
            mark = row.get();
    container.selectItem (mark, false);
}

void PresetFileViewer::rebuildItems()
{
    container.removeAllChildren();
    items.clear();
    repaint();
    container.addingRows = true;
    for (const auto& f : files)
    {
        items.push_back (std::make_unique<PresetItem> (f));
        container.addAndMakeVisible (*items.back());
    }
    container.addingRows = false;
    container.childrenChanged();
    repaint();
}
