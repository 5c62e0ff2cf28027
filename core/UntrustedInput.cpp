#include "core/UntrustedInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace untrusted
{
namespace
{
// Deepest element nesting in an XML text, found without building anything, so
// that a hostile document cannot drive the recursive parser deep into the stack.
// Stops counting once past the limit. A document type declaration counts as too
// deep: the parser expands the entities it declares recursively, and a state
// never carries one; so does a processing instruction inside an element.
int xmlNestingDepth (const char* text, size_t numBytes, int limit)
{
    int depth = 0, deepest = 0;
    size_t i = 0;
    bool insideDocument = false;

    auto skipPast = [&] (const char* terminator) {
        const size_t len = std::strlen (terminator);
        while (i + len <= numBytes && std::memcmp (text + i, terminator, len) != 0)
            ++i;
        i = juce::jmin (numBytes, i + len);
    };

    while (i < numBytes)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        ++i;
        if (i >= numBytes)
            break;

        // A processing instruction inside an element, followed by text, sends
        // the framework's parser round in an endless loop: only the prolog may
        // have one. Past the first element any "<?" at all counts, quoted or
        // not, since the parser's idea of where a damaged attribute ends need
        // not be ours (a state writes '<' in values as an entity).
        if (text[i] == '?')
        {
            if (insideDocument)
                return limit + 1;
            skipPast ("?>");
            continue;
        }
        if (numBytes - i >= 3 && std::memcmp (text + i, "!--", 3) == 0) { skipPast ("-->"); continue; }
        if (numBytes - i >= 8 && std::memcmp (text + i, "![CDATA[", 8) == 0) { skipPast ("]]>"); continue; }
        if (text[i] == '!')                       return limit + 1;

        if (text[i] == '/')
        {
            depth = juce::jmax (0, depth - 1);
            skipPast (">");
            continue;
        }

        // An opening tag: find its end outside quoted attribute values.
        if (! insideDocument)  // the first element: look through all that follows, once
        {
            insideDocument = true;
            for (size_t k = i; k + 1 < numBytes; ++k)
                if (text[k] == '<' && text[k + 1] == '?')
                    return limit + 1;
        }

        char quote = 0;
        bool selfClosing = false;
        for (; i < numBytes; ++i)
        {
            const char c = text[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = i > 0 && text[i - 1] == '/';
                ++i;
                break;
            }
        }

        if (! selfClosing)
        {
            deepest = juce::jmax (deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
    }

    return deepest;
}

// The framework's strings take UTF-8 bytes as they come, and its XML parser
// steps over a broken multi-byte sequence past the end of the text.
bool isWholeUtf8 (const char* text, size_t numBytes)
{
    return numBytes == 0 || juce::CharPointer_UTF8::isValidString (text, (int) numBytes);
}

bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every "&#" must open a whole character reference: the framework's parser
// steps one character past a hex reference that breaks off, past the end of
// the text when it breaks off there. Checked everywhere, comments included:
// our own documents never hold a broken one anywhere.
bool characterReferencesAreWhole (const char* text, size_t numBytes)
{
    for (size_t i = 0; i + 1 < numBytes; ++i)
    {
        if (text[i] != '&' || text[i + 1] != '#')
            continue;

        size_t k = i + 2;
        const bool hex = k < numBytes && (text[k] == 'x' || text[k] == 'X');
        if (hex)
            ++k;

        const size_t maxDigits = hex ? 8 : 12;  // as many as the parser takes
        std::uint64_t code = 0;
        size_t digits = 0;
        for (; k < numBytes && digits <= maxDigits; ++k, ++digits)
        {
            const char c = text[k];
            if (hex ? ! isHexDigit (c) : ! (c >= '0' && c <= '9'))
                break;
            code = code * (hex ? 16 : 10) + (std::uint64_t) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);
        }

        if (digits == 0 || digits > maxDigits || k >= numBytes || text[k] != ';' || code > 0x10ffff)
            return false;
        i = k;
    }
    return true;
}

bool attributesAreSafe (const juce::XmlElement& element)
{
    const int count = element.getNumAttributes();
    if (count > maxAttributes)
        return false;

    std::vector<juce::String> names;
    names.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto& name = element.getAttributeName (i);
        if (name.startsWith ("base64:"))
            return false;
        names.push_back (name);
    }

    std::sort (names.begin(), names.end());
    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return false;

    for (const auto* child : element.getChildIterator())
        if (! attributesAreSafe (*child))
            return false;
    return true;
}

juce::Result refused (const juce::File& file, const char* why)
{
    return juce::Result::fail (file.getFullPathName() + ": " + why);
}
} // namespace

juce::Result readFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out)
{
    const auto path = file.getFullPathName();
    struct stat before {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &before) != 0)
        return refused (file, "cannot be read");
    if (! S_ISREG (before.st_mode))
        return refused (file, "is not a file");
    if ((std::uint64_t) before.st_size > maxBytes)
        return refused (file, "is too large");

    // Without blocking and without becoming a controlling terminal, in case
    // something else was put in its place since the look above; the opened
    // descriptor is what counts.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused (file, "cannot be read");

    struct stat opened {};
    if (::fstat (fd, &opened) != 0 || ! S_ISREG (opened.st_mode))
    {
        ::close (fd);
        return refused (file, "is not a file");
    }

    // Read one byte past the limit at most: a file that grows while it is
    // read is refused, never cut short.
    size_t capacity = std::min ((size_t) opened.st_size, maxBytes) + 1;
    juce::MemoryBlock bytes (capacity, false);
    size_t total = 0;
    bool ok = true;

    for (;;)
    {
        if (total == capacity)
        {
            if (capacity > maxBytes)
            {
                ok = false;
                break;
            }
            capacity = std::min (capacity * 2, maxBytes + 1);
            bytes.setSize (capacity, false);
        }

        const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + total, capacity - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += (size_t) n;
    }
    ::close (fd);

    if (! ok || total > maxBytes)
        return refused (file, total > maxBytes ? "is too large" : "cannot be read");

    bytes.setSize (total, false);
    out = std::move (bytes);
    return juce::Result::ok();
}

XmlTree parseXml (const void* data, size_t numBytes, const XmlLimits& limits)
{
    const auto* text = static_cast<const char*> (data);
    if (numBytes > limits.maxBytes || (numBytes > 0 && text == nullptr))
        return {};

    if (xmlNestingDepth (text, numBytes, limits.maxDepth) > limits.maxDepth || ! isWholeUtf8 (text, numBytes)
        || ! characterReferencesAreWhole (text, numBytes))
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
    if (xml == nullptr)
        return { XmlOutcome::notXml, {} };

    if (! attributesAreSafe (*xml))
        return {};

    return { XmlOutcome::tree, juce::ValueTree::fromXml (*xml) };
}

bool decodeBase64Block (juce::StringRef text, size_t maxBytes, juce::MemoryBlock& out)
{
    auto p = text.text;
    std::uint64_t declared = 0;
    int digits = 0;

    for (; p.isDigit(); ++p)
    {
        // Twenty digits would overflow; no block of ours comes near that.
        if (++digits > 19)
            return false;
        declared = declared * 10 + (std::uint64_t) (*p - '0');
    }

    if (digits == 0 || *p != '.' || declared > maxBytes)
        return false;

    // The framework's decoder skips characters outside its table: only those
    // in it carry bits. Six bits each, so this many bytes at most.
    std::uint64_t carried = 0;
    for (auto q = p + 1; ! q.isEmpty(); ++q)
        if (const auto c = *q; c >= '+' && c <= 'z')
            ++carried;

    if (declared > (carried * 6 + 7) / 8)
        return false;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text))
        return false;

    out = std::move (block);
    return true;
}

XmlTree parseXmlFile (const juce::File& file, const XmlLimits& limits)
{
    juce::MemoryBlock bytes;
    if (readFile (file, limits.maxBytes, bytes).failed())
        return {};
    return parseXml (bytes.getData(), bytes.getSize(), limits);
}
} // namespace untrusted
