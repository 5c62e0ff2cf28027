#pragma once

// Strings as the framework's strings hold them: any value from 1 to 0x3FFFFF,
// those XML cannot carry among them, compared by the very values they yield.
// Header only, for every test that writes such strings and reads them back.
#include <juce_core/juce_core.h>

#include <vector>

namespace heldstrings
{
// The values a string yields, one by one, as the framework's writer reads them.
inline std::vector<juce::juce_wchar> charsOf (const juce::String& s)
{
    std::vector<juce::juce_wchar> chars;
    for (auto p = s.getCharPointer(); ! p.isEmpty();)
        chars.push_back (p.getAndAdvance());
    return chars;
}

// A string yielding exactly these values (1 to 0x3FFFFF), written as the
// framework's strings write them.
inline juce::String holding (const std::vector<juce::juce_wchar>& chars)
{
    std::vector<char> bytes (chars.size() * 4 + 1);
    juce::CharPointer_UTF8 end (bytes.data());
    for (auto c : chars)
        end.write (c);
    return { juce::CharPointer_UTF8 (bytes.data()), end };
}

// A path holding control characters and each kind of value XML cannot carry.
inline juce::String pathWithControlCharacters()
{
    return holding ({ '/', 't', 'm', 'p', '/', 1, 'a', 0x1F, 0x7F, 0xD800, 0xDFFF, 0xFFFE, 0xFFFF, 0x10FFFF, 0x110000,
                      0x3FFFFF, '/', 's', 0x0B, 0x0C, 0x0E, '.', 's', 't', 'a', 't', 'e' });
}

// A path whose bytes are not UTF-8, as the framework's string holds it: a name
// in another encoding, a lone continuation byte, a surrogate, a lead byte no
// character has.
inline juce::String pathNotUtf8()
{
    return juce::String (juce::CharPointer_UTF8 ("/tmp/caf\xe9 \x81\xff\xed\xa0\x80\xf8\x80\x80\x80.state"));
}
} // namespace heldstrings
