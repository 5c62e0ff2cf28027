#include "core/UntrustedInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace untrusted
{
namespace
{
//==============================================================================
// Characters XML cannot carry.
//
// The framework's writer writes every character of a string outside a small
// ASCII set as a reference "&#N;", N being the value its string yields, and a
// string yields any value from 1 to 0x3FFFFF: control characters from paths
// and device names, and from bytes that are not UTF-8 (a file name in another
// encoding) lone surrogates and values past U+10FFFF too. XML, and so expat,
// refuses a reference to a character it cannot carry. Before expat reads a
// text, each such reference is rewritten as a stand-in that XML carries as
// data, and the builders turn every stand-in back into the value it stands for:
//   Q Q      Q itself: one of the document's own, raw or by reference;
//   Q L      a value v below 0x10000, L = U+F0000 + v;
//   Q H L    a value v from 0x110000 on, H = U+100000 + (v >> 16), L as above
//            for its low sixteen bits.
// Q is U+10FFFF and L and H are private-use characters: all legal XML data,
// none of them a blank or markup, so a stand-in reads wherever the reference
// did, untouched by the normalisation of blanks. expat takes no character past
// U+FFFF in a name, so they reach us only in attribute values and text; the
// names we read are left as expat reads them. Each value has one stand-in and
// every Q of the document's own is doubled, so a Q followed by anything else
// cannot have come from the rewriting: the document is refused.
using Char = std::uint32_t;

constexpr Char standInLead = 0x10FFFF;
constexpr Char lowBase = 0xF0000;
constexpr Char highBase = 0x100000;
// The largest value a framework string yields: its decoder takes the low
// four bits of any lead byte from 0xf0 to 0xff and three continuation bytes.
constexpr Char largestHeld = 0x3FFFFF;
constexpr std::string_view rawLead { "\xf4\x8f\xbf\xbf" };  // Q in UTF-8

constexpr bool xmlCarries (Char c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// A reference to U+0000 or past largestHeld is left for expat to refuse.
constexpr bool needsStandIn (Char v)
{
    return v == standInLead || (v != 0 && v <= largestHeld && ! xmlCarries (v));
}

// Any value from 1 to largestHeld, as the framework's strings hold it.
void appendAsHeld (std::string& out, Char c)
{
    char bytes[4];
    juce::CharPointer_UTF8 p (bytes);
    p.write ((juce::juce_wchar) c);
    out.append (bytes, (size_t) (p.getAddress() - bytes));
}

void appendStandIn (std::string& out, Char v)
{
    appendAsHeld (out, standInLead);
    if (v == standInLead)
        appendAsHeld (out, standInLead);
    else if (v < 0x10000)
        appendAsHeld (out, lowBase + v);
    else
    {
        appendAsHeld (out, highBase + (v >> 16));
        appendAsHeld (out, lowBase + (v & 0xFFFF));
    }
}

int digitValue (char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character reference starting with the '&' at text[i] ("&#N;" or
// "&#xN;", any number of leading zeros): its value, and where it ends. Every
// value past largestHeld reads as largestHeld + 1, so no count of digits
// overflows. False when no reference starts there.
bool referenceAt (std::string_view text, size_t i, Char& value, size_t& end)
{
    size_t p = i + 1;
    if (p >= text.size() || text[p] != '#')
        return false;
    const bool hex = ++p < text.size() && text[p] == 'x';
    if (hex)
        ++p;

    const size_t firstDigit = p;
    Char v = 0;
    for (int d; p < text.size() && (d = digitValue (text[p], hex)) >= 0; ++p)
        v = std::min<Char> (v * (hex ? 16 : 10) + (Char) d, largestHeld + 1);

    if (p == firstDigit || p >= text.size() || text[p] != ';')
        return false;
    value = v;
    end = p + 1;
    return true;
}

// The text with every reference that needs one rewritten as its stand-in and
// every raw Q doubled, in out; false, out untouched, when nothing needs it.
//
// A reference is one only in attribute values and content: in a comment, a
// CDATA section or a processing instruction (the XML declaration among them)
// "&#1;" is literal text. So this steps over "<!-- ... -->", "<![CDATA[ ...
// ]]>" and "<? ... ?>" as XML does. On a document expat accepts, the two agree
// on where each of them starts and ends: '<' cannot stand in an attribute
// value, nor in content but as the start of markup, so outside those three
// every '<' starts markup, and which markup is told by what follows it; each
// of the three ends at the first occurrence of its terminator ("--" cannot
// stand inside a comment, so the first "-->" ends it). A document type is
// refused whatever it holds. On any other document expat still refuses: the
// two can part only at a '<' where XML allows none (in an attribute value, in
// a document type), which expat refuses, and everything rewritten before it is
// a reference where references stand. Each rewriting puts data characters
// where a reference stood, or a Q beside a Q: wherever a reference is taken
// the stand-in reads as data too, and wherever a reference is refused (in a
// tag, a name, before or after the root element) a character past U+FFFF is
// refused as well. A raw Q is doubled everywhere, in a comment or an
// instruction too, where it is ignored: what counts is that it is doubled in a
// CDATA section, whose text reaches the builders.
bool withStandIns (std::string_view text, std::string& out)
{
    struct Section { std::string_view start, end; };
    static constexpr Section sections[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<?", "?>" } };
    const auto at = [text] (size_t i, std::string_view s) { return text.compare (i, s.size(), s) == 0; };

    std::string rewritten;
    bool changed = false;
    size_t copied = 0;
    const auto copyUpTo = [&] (size_t end) {
        if (! changed)
            rewritten.reserve (text.size() + text.size() / 8 + 16);
        changed = true;
        rewritten.append (text.data() + copied, end - copied);
        copied = end;
    };

    const Section* inside = nullptr;  // the comment, CDATA section or instruction being stepped over
    size_t end = 0;                   // where a reference ends
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == rawLead[0] && at (i, rawLead))
        {
            i += rawLead.size();
            copyUpTo (i);
            appendAsHeld (rewritten, standInLead);
        }
        else if (inside != nullptr)
        {
            if (at (i, inside->end))
            {
                i += inside->end.size();
                inside = nullptr;
            }
            else
            {
                ++i;
            }
        }
        else if (text[i] == '<')
        {
            for (const auto& section : sections)
                if (at (i, section.start))
                    inside = &section;
            i += inside != nullptr ? inside->start.size() : 1;
        }
        else if (Char value = 0; text[i] == '&' && referenceAt (text, i, value, end) && needsStandIn (value))
        {
            copyUpTo (i);
            appendStandIn (rewritten, value);
            copied = i = end;
        }
        else
        {
            ++i;
        }
    }

    if (! changed)
        return false;
    copyUpTo (text.size());
    out = std::move (rewritten);
    return true;
}

// One character of text expat handed over (UTF-8 it checked) at p, which
// moves past it; past the end, 0.
Char nextChar (const char*& p, const char* end)
{
    if (p >= end)
        return 0;
    const auto lead = (unsigned char) *p++;
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    Char c = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int i = 0; i < extra && p < end; ++i)
        c = (c << 6) | ((unsigned char) *p++ & 0x3Fu);
    return c;
}

// A string as expat hands it over, each stand-in turned back into the value it
// stands for, built as the framework's strings hold those (no path of the
// framework's that checks the text is UTF-8: values past U+10FFFF are not).
// False when a Q is followed by anything that is not a stand-in.
bool fromStandIns (const char* s, size_t numBytes, juce::String& out)
{
    const std::string_view text (s, numBytes);
    auto q = text.find (rawLead);
    if (q == std::string_view::npos)
    {
        out = juce::String (juce::CharPointer_UTF8 (s), juce::CharPointer_UTF8 (s + numBytes));
        return true;
    }

    // Never longer than the stand-ins it replaces.
    std::string held;
    held.reserve (numBytes);
    size_t from = 0;
    while (q != std::string_view::npos)
    {
        held.append (s + from, q - from);
        const char* p = s + q + rawLead.size();
        const char* const end = s + numBytes;
        const Char first = nextChar (p, end);

        Char value = 0;
        if (first == standInLead)
            value = standInLead;
        else if (first >= lowBase && first < lowBase + 0x10000)
            value = first - lowBase;
        else if (first >= highBase + (0x110000 >> 16) && first <= highBase + (largestHeld >> 16))
        {
            if (const Char low = nextChar (p, end); low >= lowBase && low < lowBase + 0x10000)
                value = ((first - highBase) << 16) | (low - lowBase);
        }

        if (! needsStandIn (value))
            return false;
        appendAsHeld (held, value);
        from = (size_t) (p - s);
        q = text.find (rawLead, from);
    }
    held.append (s + from, numBytes - from);

    out = juce::String (juce::CharPointer_UTF8 (held.data()), juce::CharPointer_UTF8 (held.data() + held.size()));
    return true;
}

//==============================================================================
// What a parse builds from the elements expat reports, one at a time, in
// document order: no recursion, whatever the nesting. Each returns false to
// refuse the document.
class Builder
{
public:
    virtual ~Builder() = default;
    virtual bool open (const XML_Char* name, const XML_Char** attributes) = 0;
    virtual bool close() = 0;
    virtual void text (const XML_Char*, int) {}
    virtual void cdata() {}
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
    GuardedParse (const XmlLimits& l, Builder& b, NameBudget& n) : limits (l), builder (b), names (n.names) {}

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
        {
            XML_SetCharacterDataHandler (parser, &GuardedParse::onText);
            XML_SetCdataSectionHandler (parser, &GuardedParse::onCdata, nullptr);
        }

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
        const std::string_view seen (name);
        if (const auto at = names.lower_bound (seen); at == names.end() || *at != seen)
            names.emplace_hint (at, seen);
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

        if (! p.builder.open (name, attributes))
            p.stop();
    }

    static void XMLCALL onEnd (void* self, const XML_Char*)
    {
        // Once stopped, expat may still close an empty element it opened.
        auto& p = of (self);
        if (p.stopped)
            return;
        p.children.pop_back();
        if (! p.builder.close())
            p.stop();
    }

    static void XMLCALL onText (void* self, const XML_Char* s, int len)
    {
        if (auto& p = of (self); ! p.stopped)
            p.builder.text (s, len);
    }

    static void XMLCALL onCdata (void* self)
    {
        if (auto& p = of (self); ! p.stopped)
            p.builder.cdata();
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
    std::set<std::string, std::less<>>& names;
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

XmlOutcome readXml (const void* data, size_t numBytes, const XmlLimits& limits, Builder& builder, NameBudget& names)
{
    if (numBytes > limits.maxBytes || (numBytes > 0 && data == nullptr))
        return XmlOutcome::refused;
    if (numBytes == 0)
        return XmlOutcome::notXml;

    const auto* markup = markupIn (static_cast<const char*> (data), numBytes);
    if (markup == nullptr)
        return XmlOutcome::notXml;

    std::string rewritten;
    if (withStandIns ({ markup, numBytes }, rewritten))
        return GuardedParse (limits, builder, names).run (rewritten.data(), rewritten.size());
    return GuardedParse (limits, builder, names).run (markup, numBytes);
}

// A name as expat reads it: XML's names, which no stand-in can reach.
juce::String nameOf (const XML_Char* utf8) { return juce::String::fromUTF8 (utf8); }

bool valueOf (const XML_Char* utf8, juce::String& out) { return fromStandIns (utf8, std::strlen (utf8), out); }

// Each attribute a property holding its text, as the framework's trees hold
// what they read; none is ever decoded into anything else.
class TreeBuilder final : public Builder
{
public:
    bool open (const XML_Char* name, const XML_Char** attributes) override
    {
        juce::ValueTree element { juce::Identifier (nameOf (name)) };
        for (auto a = attributes; *a != nullptr; a += 2)
        {
            juce::String value;
            if (! valueOf (a[1], value))
                return false;
            element.setProperty (juce::Identifier (nameOf (a[0])), value, nullptr);
        }

        if (openElements.empty())
            root = element;
        else
            openElements.back().appendChild (element, nullptr);
        openElements.push_back (element);
        return true;
    }

    bool close() override
    {
        openElements.pop_back();
        return true;
    }

    juce::ValueTree root;

private:
    std::vector<juce::ValueTree> openElements;
};

// Text comes back as expat reads it: a line end in it is a line feed, however
// it was written. The framework's writer writes line ends in text as they are
// (in attribute values it writes CR, LF and tab as references, which come back
// exactly), and its reader reads every line end in text as a line feed too.
class ElementBuilder final : public Builder
{
public:
    explicit ElementBuilder (BlankText b) : blanks (b) {}

    bool open (const XML_Char* name, const XML_Char** attributes) override
    {
        if (! keepText())
            return false;

        auto element = std::make_unique<juce::XmlElement> (nameOf (name));
        for (auto a = attributes; *a != nullptr; a += 2)
        {
            juce::String value;
            if (! valueOf (a[1], value))
                return false;
            element->setAttribute (juce::Identifier (nameOf (a[0])), value);
        }
        openElements.push_back ({ std::move (element), {} });
        return true;
    }

    bool close() override
    {
        if (! keepText())
            return false;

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
        return true;
    }

    // expat hands text over in pieces: gathered, it becomes one text element.
    void text (const XML_Char* s, int len) override { pendingText.append (s, (size_t) len); }
    void cdata() override { pendingHasCdata = true; }
    bool keepsText() const override { return true; }

    std::unique_ptr<juce::XmlElement> root;

private:
    bool keepText()
    {
        if (! pendingText.empty() && ! openElements.empty())
        {
            juce::String text;
            if (! fromStandIns (pendingText.data(), pendingText.size(), text))
                return false;
            // Blank as the framework's reader tells it, by the same test.
            if (blanks == BlankText::kept || pendingHasCdata || text.containsNonWhitespaceChars())
                openElements.back().children.emplace_back (juce::XmlElement::createTextElement (text));
        }
        pendingText.clear();
        pendingHasCdata = false;
        return true;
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
    const BlankText blanks;
    bool pendingHasCdata = false;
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
    NameBudget names;
    const auto outcome = readXml (data, numBytes, limits, builder, names);
    if (outcome != XmlOutcome::tree)
        return { outcome, {} };
    return { outcome, builder.root };
}

XmlElementRead parseXmlElement (const void* data, size_t numBytes, const XmlLimits& limits, NameBudget& names,
                                BlankText blanks)
{
    ElementBuilder builder (blanks);
    const auto outcome = readXml (data, numBytes, limits, builder, names);
    if (outcome != XmlOutcome::tree)
        return { outcome, nullptr };
    return { outcome, std::move (builder.root) };
}

XmlElementRead parseXmlElement (const void* data, size_t numBytes, const XmlLimits& limits)
{
    NameBudget names;
    return parseXmlElement (data, numBytes, limits, names, BlankText::kept);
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
