#include "gui/Animator.h"
#include "gui/CommonButton.h"
#include "gui/CommonLabel.h"
#include "gui/ComponentMovementWatcher.h"
#include "support/GuiTestSupport.h"

using namespace guitest;

namespace
{
struct Host : juce::Component
{
    Host()
    {
        addAndMakeVisible (button);
        button.setBounds (40, 40, 100, 40);
        button.onClick = [this] { ++clicks; };
    }
    CommonButton button { "Save" };
    int clicks = 0;
};
} // namespace

TEST (CommonButton, ClicksOnEveryReleaseEvenOutsideAndTracksTheMouse)
{
    Host host;
    OnDesktop desk (host, { 100, 100, 300, 200 });

    moveTo (host.button, { 10, 10 });
    EXPECT_TRUE (host.button.hover);
    press (host.button, { 10, 10 });
    EXPECT_TRUE (host.button.pressed);
    EXPECT_EQ (host.clicks, 0);

    // Dragged off and released outside: still a click.
    mouseEvent (host.button, { 200, 120 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    release (host.button, { 200, 120 });
    EXPECT_FALSE (host.button.pressed);
    EXPECT_EQ (host.clicks, 1);

    moveTo (host, { 5, 5 });
    EXPECT_FALSE (host.button.hover);
    click (host.button);
    EXPECT_EQ (host.clicks, 2);
    EXPECT_FALSE (host.button.toggled) << "the owner decides the toggled state";
}

TEST (CommonButton, PaintsPressedHoverAndIdleColours)
{
    CommonButton b ("x");
    b.setSize (60, 30);
    // Idle: only the frame and the caption, the inside is not filled.
    EXPECT_EQ (pixel (b, 3, 3).getAlpha(), 0);
    EXPECT_EQ (pixel (b, 0, 0), juce::Colour (0xff000000));

    b.hover = true;
    EXPECT_EQ (pixel (b, 3, 3), juce::Colour (0xffced2d9));

    // Toggled wins over hover.
    b.toggled = true;
    EXPECT_EQ (pixel (b, 3, 3), juce::Colour (0xffbabec5));
    b.toggled = false;
    b.pressed = true;
    EXPECT_EQ (pixel (b, 3, 3), juce::Colour (0xffbabec5));

    b.outlineColour = juce::Colour (0xffff0000);
    EXPECT_EQ (pixel (b, 59, 29), juce::Colour (0xffff0000));
}

TEST (CommonButton, SetNameChangesTheCaptionOnly)
{
    CommonButton b ("first");
    b.juce::Component::setName ("id");
    b.setName ("second");
    EXPECT_EQ (b.text, "second");
    EXPECT_EQ (b.getName(), "id");
}

TEST (CommonButtonTransparent, DrawsNothingButStillClicks)
{
    CommonButtonTransparent b;
    EXPECT_EQ (b.text, "null");
    b.setSize (50, 20);
    b.pressed = true;
    auto image = b.createComponentSnapshot (b.getLocalBounds(), true, 1.0f);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
    b.pressed = false;

    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    OnDesktop desk (b, { 50, 50, 50, 20 });
    click (b);
    EXPECT_EQ (clicks, 1);
}

TEST (CommonLabel, DefaultsAndAnEmptyStyleTextKeepsTheText)
{
    CommonLabel label;
    EXPECT_EQ (label.getText(), "null");
    EXPECT_FLOAT_EQ (label.look.height, 19.0f);
    EXPECT_TRUE (label.look.bold);
    EXPECT_EQ (label.look.label, &label);
    EXPECT_FALSE (label.isEditableOnSingleClick());

    label.setStyle (juce::Font(), 14.0f, juce::Colour (0xff112233), false, true, juce::Justification::left, "Preset");
    EXPECT_EQ (label.getText(), "Preset");
    label.setStyle (juce::Font(), 14.0f, juce::Colour (0xff112233), false, true, juce::Justification::left, "");
    EXPECT_EQ (label.getText(), "Preset");
    EXPECT_TRUE (label.isEditableOnSingleClick());
    EXPECT_FALSE (label.isEditableOnDoubleClick());
}

TEST (CommonLabel, WhileEditedItDrawsNothingAndTheEditorSelectsInTheLabelColour)
{
    struct Holder : juce::Component
    {
        Holder() { addAndMakeVisible (label); label.setBounds (0, 0, 200, 40); }
        CommonLabel label;
    } holder;
    OnDesktop desk (holder, { 100, 100, 200, 40 });
    auto& label = holder.label;
    label.setStyle (juce::Font(), 30.0f, juce::Colour (0xff0000ff), true, true, juce::Justification::centred, "WWWWWWWW");

    auto drawn = [&]
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        label.look.drawLabel (g, label);
        int inked = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                inked += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return inked;
    };
    EXPECT_GT (drawn(), 0);

    juce::String seen;
    label.onTextEdited = [&] (juce::String t) { seen = t; };
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (drawn(), 0);

    auto* editor = label.getCurrentTextEditor();
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0x800000ff));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), juce::Colour (0xff0000ff));
    editor->setText ("typed", true);
    pump();
    EXPECT_EQ (seen, "typed");

    // Return commits the typed text.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ (label.getText(), "typed");
}

TEST (Animator, CallsItsTick)
{
    Animator a;
    int ticks = 0;
    a.onTick = [&] { ++ticks; };
    a.startTimer (1);
    EXPECT_TRUE (pumpUntil ([&] { return ticks > 0; })) << "a tick";
    a.stopTimer();
    EXPECT_GT (ticks, 0);
}

TEST (ComponentMovementWatcher, ReportsMovesAsDeltasNeverTheFirstPosition)
{
    struct Top : juce::Component
    {
        Top() { addAndMakeVisible (child); child.setBounds (30, 20, 10, 10); }
        juce::Component child;
    } top;
    OnDesktop desk (top, { 400, 300, 100, 100 });

    std::vector<juce::Point<int>> moves;
    util::ComponentMovementWatcher watcher (top.child, [&] (juce::Point<int> d) { moves.push_back (d); });
    EXPECT_TRUE (watcher.isTimerRunning());
    EXPECT_EQ (watcher.getTimerInterval(), 10);

    watcher.timerCallback();
    EXPECT_TRUE (watcher.hasPosition);
    EXPECT_TRUE (moves.empty()) << "the first tick only notes where the component is";
    EXPECT_EQ (watcher.lastPosition, top.child.getScreenPosition());

    watcher.timerCallback();
    EXPECT_TRUE (moves.empty());

    top.setTopLeftPosition (410, 295);
    watcher.timerCallback();
    ASSERT_EQ (moves.size(), 1u);
    EXPECT_EQ (moves[0], juce::Point<int> (10, -5));

    top.child.setTopLeftPosition (31, 20);
    watcher.timerCallback();
    ASSERT_EQ (moves.size(), 2u);
    EXPECT_EQ (moves[1], juce::Point<int> (1, 0));
}
