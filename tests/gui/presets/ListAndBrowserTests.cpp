// The list view's rows, scroll bar and wheel, and the column browser's walking,
// on real components.

#include "presets/PresetFixture.h"

using namespace guitest;

namespace
{
juce::Array<juce::File> rowsOf (int n)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < n; ++i)
        files.add (juce::File ("/none/p" + juce::String (i).paddedLeft ('0', 2) + ".preset"));
    return files;
}

struct Column
{
    explicit Column (int rows, int height = 320)
    {
        viewer.setSize (200, height);
        viewer.files = rowsOf (rows);
        viewer.rebuildItems();
    }
    PresetFileViewer viewer { { ".preset" } };
};

juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    return w;
}
} // namespace

TEST (PresetListView, TenRowsFitAnEleventhBringsTheBar)
{
    Column ten (10);
    EXPECT_FALSE (ten.viewer.scroller.isVisible());
    EXPECT_EQ (ten.viewer.container.getBounds(), juce::Rectangle<int> (0, 0, 200, 320));

    Column eleven (11);
    EXPECT_TRUE (eleven.viewer.scroller.isVisible());
    EXPECT_EQ (eleven.viewer.container.getBounds(), juce::Rectangle<int> (0, 0, 190, 352));
    EXPECT_EQ (eleven.viewer.scroller.getBounds(), juce::Rectangle<int> (190, 0, 10, 320));
    EXPECT_EQ (eleven.viewer.scroller.thumbLength, (int) (320.0f / 352.0f * 320.0f));
    EXPECT_EQ (eleven.viewer.items[3]->getBounds(), juce::Rectangle<int> (0, 96, 190, 32));
}

TEST (PresetListView, WheelScrollsOneRowAndRelistingKeepsTheEndInView)
{
    Column c (20);  // 640 pixels of rows in 320
    auto& v = c.viewer;
    const juce::MouseEvent* none = nullptr;
    juce::ignoreUnused (none);

    auto event = [&] { return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0,
                                                &v, &v, juce::Time(), {}, juce::Time(), 1, false); };
    v.mouseWheelMove (event(), wheel (0.0f));  // exactly 0 scrolls down
    EXPECT_EQ (v.container.getY(), -32);
    v.mouseWheelMove (event(), wheel (5.0f));  // one row up, whatever the size
    EXPECT_EQ (v.container.getY(), 0);
    v.mouseWheelMove (event(), wheel (1.0f));
    EXPECT_EQ (v.container.getY(), 0) << "limited at the top";

    for (int i = 0; i < 30; ++i)
        v.mouseWheelMove (event(), wheel (-1.0f));
    EXPECT_EQ (v.container.getY(), 320 - 640) << "limited at the end";

    // Fewer rows that still do not fit: the list ends at the bottom.
    v.files = rowsOf (15);
    v.rebuildItems();
    EXPECT_EQ (v.container.getY(), 320 - 480);
    // All rows fit: back at the top.
    v.files = rowsOf (4);
    v.rebuildItems();
    EXPECT_EQ (v.container.getY(), 0);
    EXPECT_FALSE (v.scroller.isVisible());
}

TEST (PresetListView, PressesOnTheBarMoveTheThumbAsTheyShould)
{
    struct Holder : juce::Component
    {
        Holder() { addAndMakeVisible (column.viewer); }
        Column column { 40 };  // 1280 pixels of rows in 320: thumb 80 long
    } holder;
    OnDesktop desk (holder, { 100, 100, 200, 320 });
    auto& v = holder.column.viewer;
    auto& bar = v.scroller;
    ASSERT_EQ (bar.thumbLength, 80);

    // Below the thumb: its bottom jumps to the pointer.
    press (bar, { 5, 200 });
    EXPECT_FLOAT_EQ (bar.thumbPosition, 120.0f);
    EXPECT_EQ (v.container.getY(), (int) ((320 - 1280) * (120.0f / 240.0f)));
    release (bar, { 5, 200 });
    EXPECT_FALSE (bar.dragging);

    // On the thumb: nothing moves until the pointer does.
    press (bar, { 5, 150 });
    EXPECT_FLOAT_EQ (bar.thumbPosition, 120.0f);
    mouseEvent (bar, { 5, 170 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ (bar.thumbPosition, 140.0f);
    release (bar, { 5, 170 });

    // Above the thumb: its top jumps to the pointer.
    press (bar, { 5, 30 });
    EXPECT_FLOAT_EQ (bar.thumbPosition, 30.0f);
    release (bar, { 5, 30 });

    // Dragged past the end: the list's end, no further.
    press (bar, { 5, 60 });
    mouseEvent (bar, { 5, 900 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ (bar.thumbPosition, 240.0f);
    EXPECT_EQ (v.container.getY(), 320 - 1280);
    release (bar, { 5, 900 });
}

TEST (PresetListView, RowsShowNamesFoldersAndNothingToShow)
{
    TemporaryDataFolders folders;
    for (auto* name : { "a.preset", "Bass/", "b.PRESET", "c.preset" })
    {
        auto f = folders.user.getChildFile (juce::String (name).upToFirstOccurrenceOf ("/", false, false));
        juce::String (name).endsWithChar ('/') ? (void) f.createDirectory() : (void) f.replaceWithText ("x");
    }
    PresetFileViewer v ({ ".preset" });
    v.setSize (200, 320);
    v.folder = folders.user;
    v.listFolder (folders.user.getChildFile ("c.preset"));
    ASSERT_EQ (v.items.size(), 3u);
    EXPECT_EQ (v.items[0]->file.getFileName(), "a.preset");
    EXPECT_EQ (v.items[1]->file.getFileName(), "Bass") << "a folder with an upper-case B after a file with a lower-case a";
    EXPECT_TRUE (v.items[2]->selected);
    EXPECT_FALSE (v.items[0]->selected);

    // Marking another entry of the same folder does not list it again.
    folders.user.getChildFile ("d.preset").replaceWithText ("x");
    v.listFolder (folders.user.getChildFile ("a.preset"));
    EXPECT_EQ (v.items.size(), 3u);
    EXPECT_TRUE (v.items[0]->selected);

    PresetFileViewer empty ({ ".preset" });
    empty.setSize (200, 100);
    empty.folder = folders.user.getChildFile ("missing");
    empty.listFolder ({});
    EXPECT_TRUE (empty.items.empty());
    auto image = empty.createComponentSnapshot (empty.getLocalBounds());
    int ink = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (ink, 20) << "\"no files to show\"";
}

TEST_F (PresetFixture, TheBrowserWalksDownAndUpNoFurtherThanARoot)
{
    const auto bass = folders.user.getChildFile ("Bass");
    bass.getChildFile ("Deep").createDirectory();
    savePresetFile (processor.buildStateTree(), bass.getChildFile ("sub.preset"));
    savePresetFile (processor.buildStateTree(), folders.user.getChildFile ("top.preset"));

    auto& selector = manager->presetSelector;
    selector.setCurrentFile (folders.user);
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    auto& left = *browser->columns[0];
    auto& right = *browser->columns[1];

    // "up" at a root does nothing.
    click (browser->upButton);
    EXPECT_EQ (browser->currentFile, folders.user);

    // A folder clicked on the right moves left, marked, and its content shows on the right.
    PresetItem* bassRow = nullptr;
    for (auto& row : right.items)
        if (row->file == bass)
            bassRow = row.get();
    ASSERT_NE (bassRow, nullptr);
    click (*bassRow);
    EXPECT_EQ (left.folder, folders.user);
    EXPECT_EQ (right.folder, bass);
    EXPECT_EQ (browser->pathLine.text, bass.getFullPathName());
    bool marked = false;
    for (auto& row : left.items)
        marked = marked || (row->file == bass && row->selected);
    EXPECT_TRUE (marked);
    EXPECT_EQ (right.items.size(), 2u);
    EXPECT_EQ (side.applied, 0) << "a folder loads nothing";
    EXPECT_EQ (selector.browseButton.text, "select preset");

    // Up from a folder directly inside a root: both roots on the left, none marked.
    click (browser->upButton);
    EXPECT_EQ (browser->currentFile, folders.user);
    ASSERT_EQ (left.items.size(), 2u);
    EXPECT_FALSE (left.items[0]->selected);
    EXPECT_FALSE (left.items[1]->selected);
    EXPECT_EQ (right.folder, folders.user);

    // Stepping with the browser open (the contrast layer takes clicks meanwhile) navigates it too.
    selector.selectNextPreset();
    EXPECT_EQ (browser->currentFile, bass.getChildFile ("sub.preset"));
    EXPECT_EQ (right.folder, bass);
    EXPECT_EQ (side.applied, 1);

    // Closing through the contrast layer keeps the browser, hidden.
    click (editor, { 700, 600 });
    EXPECT_EQ (manager->currentWindowId, WindowManager::none);
    pump();
    EXPECT_EQ (selector.getBrowser(), browser);
    click (selector.nextButton);
    EXPECT_EQ (browser->currentFile, folders.user.getChildFile ("top.preset"));
}

TEST (WindowPainting, ATitleInANarrowAreaShowsNothing)
{
    juce::Image image (juce::Image::ARGB, 40, 32, true);
    juce::Graphics g (image);
    paintWindowTitle ("Settings", { 0, 0, 30, 32 }, juce::Font(), 14.0f, juce::Colours::black,
                      juce::Justification::left, g);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    juce::Rectangle<int> area (0, 112, 256, 16);
    paintSeparatorLine (area, juce::Colours::black, g);
    EXPECT_EQ (area, juce::Rectangle<int> (16, 112, 224, 16));
}
