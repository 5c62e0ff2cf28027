#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The one way in for everything QUAVIR reads from outside: a host's state
// chunk, a preset file, the settings file, a file picked in a window. Any of
// them may be hostile: a pipe or a device instead of a file, far too large,
// nested deep enough to overflow the recursive XML parser, or crafted for the
// framework's parsers. What cannot be read safely is refused before the
// framework sees it.
namespace untrusted
{
// Reads a regular file whole, at most maxBytes of it. The file is checked to
// be a regular file before it is opened and again on the opened descriptor,
// and it is opened without blocking, so a pipe, a device or a socket put where
// a file is expected is refused without waiting and without reading from it.
// A file larger than maxBytes is refused without reading past the limit.
juce::Result readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out);

struct XmlLimits
{
    size_t maxBytes;
    int maxDepth;  // element nesting, the root counting as 1
};

// What became of untrusted XML text.
enum class XmlOutcome
{
    tree,     // read: the document's root element as a tree
    notXml,   // safe to look at, but not an XML document: no tree
    refused   // unsafe to hand to the framework, or not a regular file within the limit
};

struct XmlTree
{
    XmlOutcome outcome = XmlOutcome::refused;
    juce::ValueTree tree;  // valid only for XmlOutcome::tree
};

// Refused unparsed: more than maxBytes, nesting deeper than maxDepth, text that
// is not whole UTF-8, a document type declaration (its entities expand
// recursively), a processing instruction past the prolog (the parser loops on
// one), or a character reference that is not "&#" digits ";" or "&#x" hex
// digits ";" naming a code point (the parser reads past the end of the text
// after a broken one). Refused after parsing, before it becomes a tree: an
// attribute named "base64:…" (the tree would allocate whatever size it
// declares), an element with an attribute twice (not well-formed XML: read
// with one value and written with the other), and an element with more than
// maxAttributes attributes.
XmlTree parseXml (const void* utf8, size_t numBytes, const XmlLimits& limits);

// readFile, then parseXml: a file that cannot be read within the limit is refused.
XmlTree parseXmlFile (const juce::File& file, const XmlLimits& limits);

// Decodes a block written by juce::MemoryBlock::toBase64Encoding ("SIZE.TEXT")
// without trusting SIZE: it must be plain decimal digits, at most maxBytes,
// and no more than TEXT's characters can hold. The framework's own decoder
// allocates whatever SIZE says (a "-1." or a "2000000000." takes all memory).
bool decodeBase64Block (juce::StringRef text, size_t maxBytes, juce::MemoryBlock& out);

// More attributes than any document of ours carries on one element.
constexpr int maxAttributes = 256;
} // namespace untrusted
