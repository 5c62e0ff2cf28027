#include "core/UntrustedInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace untrusted
{
namespace
{
// What a parse builds from the elements expat reports, one at a time, in
// document order: no recursion, whatever the nesting.
class Builder
{
public:
    virtual ~Builder() = default;
    virtual void open (const XML_Char* name, const XML_Char** attributes) = 0;
    virtual void close() = 0;
    virtual void text (const XML_Char*, int) {}
    virtual bool keepsText() const { return false; }
};

bool startsWith (const XML_Char* s, const char* prefix)
{
    return std::strncmp (s, prefix, std::strlen (prefix)) == 0;
}

// Drives expat over one text, holding it to the limits as it reads: the
// moment an element passes one, the parse stops, before the tree grows.
class GuardedParse
{
public:
    GuardedParse (const XmlLimits& l, Builder& b) : limits (l), builder (b) {}

    XmlOutcome run (const char* text, size_t numBytes)
    {
        // Forced, so that a declared encoding cannot switch decoders.
        std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype (&XML_ParserFree)> owned (XML_ParserCreate ("UTF-8"),
                                                                                              &XML_ParserFree);
        parser = owned.get();
        if (parser == nullptr)
            return XmlOutcome::refused;

        XML_SetUserData (parser, this);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetElementHandler (parser, &GuardedParse::onStart, &GuardedParse::onEnd);
        XML_SetXmlDeclHandler (parser, &GuardedParse::onDeclaration);
        XML_SetStartDoctypeDeclHandler (parser, &GuardedParse::onDocumentType);
        XML_SetEntityDeclHandler (parser, &GuardedParse::onEntity);
        if (builder.keepsText())
            XML_SetCharacterDataHandler (parser, &GuardedParse::onText);

        // expat takes an int's worth at a time.
        constexpr size_t piece = 1 << 30;
        do
        {
            const auto n = std::min (numBytes, piece);
            if (XML_Parse (parser, text, (int) n, n == numBytes ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
                return XmlOutcome::refused;
            text += n;
            numBytes -= n;
        } while (numBytes > 0);

        return stopped ? XmlOutcome::refused : XmlOutcome::tree;
    }

private:
    static GuardedParse& of (void* self) { return *static_cast<GuardedParse*> (self); }

    void stop()
    {
        stopped = true;
        XML_StopParser (parser, XML_FALSE);
    }

    // A name counted among the document's distinct names: false past the limit.
    bool counted (const XML_Char* name)
    {
        seen.assign (name);
        if (names.count (seen) != 0)
            return true;
        names.insert (seen);
        return names.size() <= (size_t) limits.maxNames;
    }

    static void XMLCALL onStart (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        auto& p = of (self);
        if (p.stopped)
            return;
        if ((int) p.children.size() >= p.limits.maxDepth)
            return p.stop();
        if (! p.children.empty() && ++p.children.back() > p.limits.maxChildren)
            return p.stop();
        p.children.push_back (0);
        if (! p.counted (name))
            return p.stop();

        int count = 0;
        for (auto a = attributes; *a != nullptr; a += 2)
            if (++count > maxAttributes || startsWith (*a, "base64:") || ! p.counted (*a))
                return p.stop();

        p.builder.open (name, attributes);
    }

    static void XMLCALL onEnd (void* self, const XML_Char*)
    {
        // Once stopped, expat may still close an empty element it opened.
        auto& p = of (self);
        if (p.stopped)
            return;
        p.children.pop_back();
        p.builder.close();
    }

    static void XMLCALL onText (void* self, const XML_Char* s, int len)
    {
        if (auto& p = of (self); ! p.stopped)
            p.builder.text (s, len);
    }

    static void XMLCALL onDeclaration (void* self, const XML_Char*, const XML_Char* encoding, int)
    {
        if (encoding != nullptr && juce::String::fromUTF8 (encoding).compareIgnoreCase ("UTF-8") != 0)
            of (self).stop();
    }

    static void XMLCALL onDocumentType (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (self).stop();
    }

    static void XMLCALL onEntity (void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (self).stop();
    }

    const XmlLimits& limits;
    Builder& builder;
    XML_Parser parser = nullptr;
    std::vector<int> children;  // the child elements of each open element so far, the root's first
    std::unordered_set<std::string> names;
    std::string seen;
    bool stopped = false;
};

// Where the markup starts: past a byte order mark and blanks, and no further
// than the first NUL. Null when the text holds no markup at all.
const char* markupIn (const char* text, size_t& numBytes)
{
    if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (nul - text);

    const char* const end = text + numBytes;
    const char* p = text;
    if (numBytes >= 3 && std::memcmp (p, "\xef\xbb\xbf", 3) == 0)
        p += 3;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;

    if (p == end || *p != '<')
        return nullptr;
    numBytes = (size_t) (end - p);
    return p;
}

XmlOutcome readXml (const void* data, size_t numBytes, const XmlLimits& limits, Builder& builder)
{
    if (numBytes > limits.maxBytes || (numBytes > 0 && data == nullptr))
        return XmlOutcome::refused;
    if (numBytes == 0)
        return XmlOutcome::notXml;

    const auto* markup = markupIn (static_cast<const char*> (data), numBytes);
    if (markup == nullptr)
        return XmlOutcome::notXml;

    return GuardedParse (limits, builder).run (markup, numBytes);
}

juce::String stringOf (const XML_Char* utf8) { return juce::String::fromUTF8 (utf8); }

// Each attribute a property holding its text, as the framework's trees hold
// what they read; none is ever decoded into anything else.
class TreeBuilder final : public Builder
{
public:
    void open (const XML_Char* name, const XML_Char** attributes) override
    {
        juce::ValueTree element { juce::Identifier (stringOf (name)) };
        for (auto a = attributes; *a != nullptr; a += 2)
            element.setProperty (juce::Identifier (stringOf (a[0])), stringOf (a[1]), nullptr);

        if (openElements.empty())
            root = element;
        else
            openElements.back().appendChild (element, nullptr);
        openElements.push_back (element);
    }

    void close() override { openElements.pop_back(); }

    juce::ValueTree root;

private:
    std::vector<juce::ValueTree> openElements;
};

class ElementBuilder final : public Builder
{
public:
    void open (const XML_Char* name, const XML_Char** attributes) override
    {
        keepText();
        auto element = std::make_unique<juce::XmlElement> (stringOf (name));
        for (auto a = attributes; *a != nullptr; a += 2)
            element->setAttribute (juce::Identifier (stringOf (a[0])), stringOf (a[1]));
        openElements.push_back ({ std::move (element), {} });
    }

    void close() override
    {
        keepText();

        // An element's children are gathered while it is open and put in
        // place when it closes: adding each at the end of its list would walk
        // every sibling before it, prepending walks none.
        auto closed = std::move (openElements.back());
        openElements.pop_back();
        for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
            closed.element->prependChildElement (child->release());

        if (openElements.empty())
            root = std::move (closed.element);
        else
            openElements.back().children.push_back (std::move (closed.element));
    }

    // expat hands text over in pieces: gathered, it becomes one text element.
    void text (const XML_Char* s, int len) override { pendingText.append (s, (size_t) len); }
    bool keepsText() const override { return true; }

    std::unique_ptr<juce::XmlElement> root;

private:
    void keepText()
    {
        if (! pendingText.empty() && ! openElements.empty())
            openElements.back().children.emplace_back (
                juce::XmlElement::createTextElement (juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size())));
        pendingText.clear();
    }

    // An element still open, and its children so far; whatever a parse
    // stopped early leaves here goes with the builder.
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };
    std::vector<Open> openElements;
    std::string pendingText;
};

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
    TreeBuilder builder;
    const auto outcome = readXml (data, numBytes, limits, builder);
    if (outcome != XmlOutcome::tree)
        return { outcome, {} };
    return { outcome, builder.root };
}

XmlElementRead parseXmlElement (const void* data, size_t numBytes, const XmlLimits& limits)
{
    ElementBuilder builder;
    const auto outcome = readXml (data, numBytes, limits, builder);
    if (outcome != XmlOutcome::tree)
        return { outcome, nullptr };
    return { outcome, std::move (builder.root) };
}

bool decodeBase64Block (juce::StringRef text, size_t maxBytes, juce::MemoryBlock& out)
{
    // Byte by byte: every character the rule counts is ASCII, and a step by
    // whole characters would take a lead byte cut off by the terminator, and
    // the terminator with it.
    const char* p = text.text.getAddress();
    const auto limit = (std::uint64_t) std::min<size_t> (maxBytes, (size_t) std::numeric_limits<int>::max());
    std::uint64_t declared = 0;
    const char* const firstDigit = p;

    // Past the limit the count stops growing, so no number of digits overflows it.
    for (; *p >= '0' && *p <= '9'; ++p)
        declared = std::min (declared * 10 + (std::uint64_t) (*p - '0'), limit + 1);

    if (p == firstDigit || *p != '.' || declared > limit)
        return false;

    // The framework's decoder skips characters outside its table: only those
    // in it carry bits. Six bits each, so this many bytes at most.
    std::uint64_t carried = 0;
    for (++p; *p != 0; ++p)
        if (*p >= '+' && *p <= 'z')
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
