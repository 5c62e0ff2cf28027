#include "gui/CommonLabel.h"

void CommonLabelLook::drawLabel (juce::Graphics& g, juce::Label& l)
{
    // While the in-place editor is up it draws the text; drawing ours too
    // would show it twice.
    if (l.isBeingEdited())
        return;

    g.setColour (colour);
    g.setFont (font.withHeight (height).withStyle (bold ? juce::Font::bold : juce::Font::plain));
    g.drawText (l.getText(), 0, 0, l.getWidth(), l.getHeight(), justification, true);
}

CommonLabel::CommonLabel()
{
    look.label = this;
    setLookAndFeel (&look);
    setStyle (juce::Font(), 19.0f, juce::Colour (0xff000000), true, false,
              juce::Justification::centred, "null");

    onEditorShow = [this]
    {
        auto* editor = getCurrentTextEditor();
        if (editor == nullptr)
            return;
        editor->setFont (look.font);
        editor->setJustification (juce::Justification::centred);
        editor->setSelectAllWhenFocused (true);
        editor->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
        editor->setColour (juce::TextEditor::highlightedTextColourId, look.colour);
        editor->setColour (juce::TextEditor::highlightColourId, look.colour.withAlpha ((juce::uint8) 0x80));
        editor->onTextChange = [this, editor]
        {
            if (onTextEdited)
                onTextEdited (editor->getText());
        };
    };
}

CommonLabel::~CommonLabel()
{
    setLookAndFeel (nullptr);
}

void CommonLabel::setStyle (juce::Font f, float h, juce::Colour c, bool b, bool editable,
                            juce::Justification j, juce::String t)
{
    look.colour = c;
    look.font = f;
    look.height = h;
    look.bold = b;
    look.justification = j;
    setEditable (editable, false, false);
    if (t.isNotEmpty())
        setText (t, juce::dontSendNotification);
    repaint();
}
