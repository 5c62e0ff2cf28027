#pragma once

// Where the framework's single-line writer (XmlElement::toString with
// TextFormat().singleLine()) would stream its line end, which is a null there
// and crashes it, asked of the framework's writer itself rather than of a
// model of it. Header only, for the tests and fuzzers that check what reaches
// that writer.
#include <juce_core/juce_core.h>

namespace singlelinewriter
{
// The writer writes an element that follows text at the indentation of an
// indented document, level 0, and there ends lines as such a document does.
// Written as an indented document whose line end is a mark, the element shows
// every line end it would have: any mark but the one the document ends with.
inline bool writesLineEndAtLevelZero (const juce::XmlElement& element)
{
    auto format = juce::XmlElement::TextFormat().withoutHeader();
    format.newLineChars = "\x01";
    const auto text = element.toString (format);
    return text.indexOfChar (1) < text.length() - 1;
}

// Whether the single-line writer, writing the element, would stream its line
// end. On one line it ends no line itself; only the elements written after
// text, at level 0, can.
inline bool streamsLineEnd (const juce::XmlElement& element)
{
    bool afterText = false;
    for (const auto* child : element.getChildIterator())
    {
        if (! child->isTextElement() && (afterText ? writesLineEndAtLevelZero (*child) : streamsLineEnd (*child)))
            return true;
        afterText = child->isTextElement();
    }
    return false;
}
} // namespace singlelinewriter
