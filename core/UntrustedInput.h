#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <set>
#include <string>

// The one way in for everything QUAVIR reads from outside: a host's state
// chunk, a preset file, the settings file, a file picked in a window. Any of
// them may be hostile: a pipe or a device instead of a file, far too large,
// nested without end, or crafted for a parser. Outside XML is read by expat, a
// parser made for hostile text (streaming, not recursive, strict about
// well-formedness), and the tree is built here from what it reports, within
// the limits, as it reads: the framework's own XML parser never sees it.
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
    // Distinct element and attribute names in one document. The framework
    // keeps every name in one sorted list for the whole program, and each new
    // one is an insertion that moves the list along: a document of names, each
    // new, is read in time that grows with the square of its size.
    int maxNames;
    // Child elements of any one element, for documents of a fixed shape.
    int maxChildren = std::numeric_limits<int>::max();
};

// The distinct names of several texts read as parts of one document: a file
// whose values hold documents of their own brings every name it holds into the
// framework's one list of names, so they are counted once, against one limit,
// whichever part brings them. Each parse handed the budget adds the names it
// meets and is refused the moment the budget's count passes its maxNames; the
// names of a parse refused so stay counted. Looked up in an ordered set: the
// cost of a look-up does not depend on what the names are.
struct NameBudget
{
    std::set<std::string, std::less<>> names;
};

// What became of untrusted XML text.
enum class XmlOutcome
{
    tree,     // read: the document's root element as a tree
    notXml,   // text without any markup (empty, plain text): no tree
    refused   // markup past a limit or not well-formed, or not a regular file within the limit
};

struct XmlTree
{
    XmlOutcome outcome = XmlOutcome::refused;
    juce::ValueTree tree;  // valid only for XmlOutcome::tree
};

// More than maxBytes is refused unparsed. The text ends at its first NUL
// byte, as text handed over with a terminator does. Text that holds no markup
// (empty, blank, or not starting with '<' after a byte order mark and blanks)
// is notXml. Everything else is parsed as UTF-8 whatever it declares, and the
// parse stops, refused, at the first of:
//  - an element nested deeper than maxDepth, with more than maxAttributes
//    attributes, beyond its parent's maxChildren, or bringing the document's
//    distinct names past maxNames: the limits hold while the tree is built,
//    not after;
//  - a document type declaration: its entities would expand, and no document
//    of ours has one;
//  - a declared encoding other than UTF-8: the text would be read as what it
//    is not;
//  - an attribute named "base64:...": the framework's trees decode those into
//    blocks of whatever size they declare. No document of ours has one, and
//    refused, one is never carried on into a document we write;
//  - anything that is not well-formed XML (a broken reference, an attribute
//    twice, bytes that are not UTF-8, a document cut off): a damaged or
//    crafted document of ours, refused so that what it would have replaced
//    stays as it is.
// A reference to a character XML cannot carry (a control character, a lone
// surrogate, U+FFFE, U+FFFF, or a value past U+10FFFF up to 0x3FFFFF) is not a
// fault: the framework's writer writes one for every such character its
// strings hold (a path, a device name, a file name that is not UTF-8), and the
// string reads back with exactly the characters it was written from. A
// reference to U+0000 stays refused: no string of the framework holds it.
// Comments, processing instructions and text are skipped; each attribute
// becomes a property holding its text.
XmlTree parseXml (const void* utf8, size_t numBytes, const XmlLimits& limits);

// The same reader for a document whose elements carry text (the host's
// state file): the root element, built here with its text, null unless the
// outcome is XmlOutcome::tree.
struct XmlElementRead
{
    XmlOutcome outcome = XmlOutcome::refused;
    std::unique_ptr<juce::XmlElement> element;
};
XmlElementRead parseXmlElement (const void* utf8, size_t numBytes, const XmlLimits& limits);

// How text made only of blanks is taken, between two pieces of markup
// (comments aside, as the framework's reader steps over them).
enum class BlankText
{
    kept,    // as any text
    dropped  // as the framework's reader drops it, unless a CDATA section holds it
};
// The same, counting its names in a budget shared with other texts, and with
// blank text taken as asked.
XmlElementRead parseXmlElement (const void* utf8, size_t numBytes, const XmlLimits& limits, NameBudget& names,
                                BlankText blanks);

// readFile, then parseXml: a file that cannot be read within the limit is refused.
XmlTree parseXmlFile (const juce::File& file, const XmlLimits& limits);

// Decodes a block written by juce::MemoryBlock::toBase64Encoding ("SIZE.TEXT")
// without trusting SIZE: it must be plain decimal digits (leading zeros
// allowed), at most maxBytes (and at most what an int holds, as the framework
// reads it), and no more than the bits of TEXT's ASCII characters from '+' to
// 'z' can hold, six each. The framework's own decoder allocates whatever SIZE
// says (a "-1." or a "2000000000." takes all memory). Out is left alone
// unless the block is decoded.
bool decodeBase64Block (juce::StringRef text, size_t maxBytes, juce::MemoryBlock& out);

// More attributes than any document of ours carries on one element.
constexpr int maxAttributes = 256;

// Distinct names for a document whose names are not fixed: an element may carry
// as many attributes as it is allowed, with room for every other name besides,
// and still so few that the framework's list of names takes them at no cost.
// Ours use a few dozen at most.
constexpr int maxDistinctNames = 4 * maxAttributes;
} // namespace untrusted
