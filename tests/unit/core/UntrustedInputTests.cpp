#include "core/UntrustedInput.h"
#include "tests/support/CpuClock.h"
#include "tests/support/HeldStrings.h"
#include "tests/support/HostileXml.h"

#include <gtest/gtest.h>

#include <iostream>
#include <iterator>

#include <sys/stat.h>

namespace
{
using untrusted::XmlOutcome;

constexpr untrusted::XmlLimits limits { 4096, 8, 64 };

XmlOutcome outcomeOf (const std::string& text)
{
    return untrusted::parseXml (text.data(), text.size(), limits).outcome;
}

class UntrustedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("quavir-untrusted");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

TEST (UntrustedXml, textWithoutMarkupIsNotXmlAndMarkupIsReadOnlyWhenWellFormedWithinTheLimits)
{
    struct Case { const char* name; std::string text; XmlOutcome expected; };
    const Case cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?>\r\n<A b=\"1\"><C d=\"&amp;&lt;&#65;&#x41;&#x10FFFF;\"/></A>",
          XmlOutcome::tree },
        { "a reference of twelve digits", "<A b=\"&#000000000065;\"/>", XmlOutcome::tree },
        { "a hex reference of nine digits", "<A b=\"&#x000000041;\"/>", XmlOutcome::tree },
        { "a broken reference in a comment", "<A/><!-- &#x -->", XmlOutcome::tree },
        { "comments and instructions inside", "<A><!-- c --><?x y?>text<B/><?z?></A><!-- after -->", XmlOutcome::tree },
        { "a byte order mark and blanks before the declaration",
          "\xef\xbb\xbf \r\n<?xml version=\"1.0\" encoding=\"utf-8\"?><A/>", XmlOutcome::tree },
        { "a terminator and what follows it", std::string ("<A/>\r\n\0<<junk", 13), XmlOutcome::tree },

        { "empty", "", XmlOutcome::notXml },
        { "blank", " \r\n\t", XmlOutcome::notXml },
        { "not XML", "not xml at all <", XmlOutcome::notXml },
        { "control bytes", "\x01\x02 not a preset", XmlOutcome::notXml },
        { "nothing before the terminator", std::string ("\0<A/>", 5), XmlOutcome::notXml },

        // Damaged or crafted documents: refused, never half read.
        { "cut off", "<VELDO_QUAVIR", XmlOutcome::refused },
        { "crossed elements", "<a><b></a>", XmlOutcome::refused },
        { "a lone ampersand", "<A>&</A>", XmlOutcome::refused },
        { "a reference that is an element", "<a>&<b>&#x41;</a>", XmlOutcome::refused },
        { "an entity never declared", "<A b=\"&x;\"/>", XmlOutcome::refused },
        { "a hex reference at the end", "<A>&#x", XmlOutcome::refused },
        { "a hex reference without its semicolon", "<A>&#x41", XmlOutcome::refused },
        { "a hex reference broken off in a value", "<A b=\"&#x4g;\"/>", XmlOutcome::refused },
        { "a hex reference without digits", "<A b=\"&#x;\"/>", XmlOutcome::refused },
        { "an upper-case hex reference", "<A b=\"&#X41;\"/>", XmlOutcome::refused },
        { "a decimal reference at the end", "<A>&#65", XmlOutcome::refused },
        { "a reference with nothing after it", "<A>&#", XmlOutcome::refused },
        { "a reference beyond what a string holds", "<A b=\"&#x400000;\"/>", XmlOutcome::refused },
        { "a second root", "<A/><B/>", XmlOutcome::refused },
        { "an instruction inside, left open", "<A><?x version=\"1.0\"?>\r\n-", XmlOutcome::refused },
        { "a declaration inside", "<A><?xml version=\"1.0\"?></A>", XmlOutcome::refused },

        // Not well-formed: one value would be read and the other written back.
        { "an attribute twice", "<A BleedOverride=\"1\" x=\"2\" BleedOverride=\"0\"/>", XmlOutcome::refused },
        { "an attribute twice in a child", "<A><B a=\"1\" a=\"1\"/></A>", XmlOutcome::refused },

        // The framework would allocate the size a base64 attribute declares.
        { "a base64 attribute", "<A base64:x=\"-1.\"/>", XmlOutcome::refused },
        { "a large base64 attribute", "<A b=\"1\"><C base64:data=\"500000000.\"/></A>", XmlOutcome::refused },

        { "a document type", "<!DOCTYPE s [<!ENTITY a \"&a;\">]><A x=\"&a;\"/>", XmlOutcome::refused },
        { "a document type without entities", "<!DOCTYPE A><A/>", XmlOutcome::refused },
        { "another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A b=\"\xe9\"/>", XmlOutcome::refused },
        { "another encoding, the text UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><A/>", XmlOutcome::refused },
        { "broken UTF-8", std::string ("<A b=\"\xc2\"/>"), XmlOutcome::refused },
        { "a surrogate in UTF-8", std::string ("<A b=\"\xed\xa0\x80\"/>"), XmlOutcome::refused },
        { "over the size", "<A/>" + std::string (limits.maxBytes, ' '), XmlOutcome::refused },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (outcomeOf (c.text), c.expected) << c.name;
        // The reader that keeps text takes and refuses the same documents.
        EXPECT_EQ (untrusted::parseXmlElement (c.text.data(), c.text.size(), limits).outcome, c.expected) << c.name;
    }
}

TEST (UntrustedXml, nestingAndAttributesAreHeldToTheLimitsWhileReading)
{
    auto nested = [] (int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "<a>";
        for (int i = 0; i < depth; ++i)
            s += "</a>";
        return s;
    };
    EXPECT_EQ (outcomeOf (nested (8)), XmlOutcome::tree);
    EXPECT_EQ (outcomeOf (nested (9)), XmlOutcome::refused);

    auto withAttributes = [] (int count) {
        std::string s = "<A><B";
        for (int i = 0; i < count; ++i)
            s += " a" + std::to_string (i) + "=\"\"";
        return s + "/></A>";
    };
    const untrusted::XmlLimits roomy { 1 << 20, 8, 1024 };
    const auto most = withAttributes (untrusted::maxAttributes), tooMany = withAttributes (untrusted::maxAttributes + 1);
    const auto read = untrusted::parseXml (most.data(), most.size(), roomy);
    ASSERT_EQ (read.outcome, XmlOutcome::tree);
    EXPECT_EQ (read.tree.getChild (0).getNumProperties(), untrusted::maxAttributes);
    EXPECT_EQ (untrusted::parseXml (tooMany.data(), tooMany.size(), roomy).outcome, XmlOutcome::refused);

    // Distinct names, of elements and attributes together; a name met again is not new.
    struct Case { const char* name; std::string text; untrusted::XmlLimits limits; XmlOutcome expected; };
    const Case cases[] = {
        { "as many names as the limit", "<A a=\"\" B=\"\"><B/><a a=\"\" B=\"\"/></A>", { 4096, 8, 3 }, XmlOutcome::tree },
        { "one name more", "<A a=\"\" B=\"\"><B/><a a=\"\" c=\"\"/></A>", { 4096, 8, 3 }, XmlOutcome::refused },
        { "an element more", "<A><B/><B/><B/></A>", { 4096, 8, 8, 2 }, XmlOutcome::refused },
        { "as many children as the limit, each", "<A><B><C/><C/></B>text<B><C/>text<C/></B></A>", { 4096, 8, 8, 2 },
          XmlOutcome::tree },
        { "a grandchild more", "<A><B><C/><C/><C/></B></A>", { 4096, 8, 8, 2 }, XmlOutcome::refused },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (untrusted::parseXml (c.text.data(), c.text.size(), c.limits).outcome, c.expected) << c.name;
        EXPECT_EQ (untrusted::parseXmlElement (c.text.data(), c.text.size(), c.limits).outcome, c.expected) << c.name;
    }
}

namespace
{
using heldstrings::charsOf;

// U+10FFFF, as UTF-8.
const std::string lead = "\xf4\x8f\xbf\xbf";
} // namespace

// Every character a string of the framework holds is read back from the
// reference its writer writes, those XML cannot carry included; the document
// of our own stays what it is: a reference to U+0000, past what a string
// holds, broken, or where none may stand, is refused.
TEST (UntrustedXml, referencesToCharactersXmlCannotCarryReadAsTheCharacters)
{
    struct Case { const char* name; std::string value; std::vector<juce::juce_wchar> expected; };
    const Case values[] = {
        { "a control character", "&#1;", { 1 } },
        { "in hex", "&#x1F;", { 0x1F } },
        { "with leading zeros", "&#00000000000000000000008;", { 8 } },
        { "in hex with leading zeros, digits of either case", "&#x00000000000000000dFfF;", { 0xDFFF } },
        { "vertical tab, form feed and shift out", "&#11;&#12;&#14;", { 11, 12, 14 } },
        { "a lone surrogate", "&#xD800;", { 0xD800 } },
        { "FFFE and FFFF", "&#xFFFE;&#65535;", { 0xFFFE, 0xFFFF } },
        { "past Unicode", "&#x110000;&#1114113;", { 0x110000, 0x110001 } },
        { "the largest a string holds", "&#x3FFFFF;", { 0x3FFFFF } },
        { "what XML carries around them", "&#9;&#10;&#13;&#32;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFE;",
          { 9, 10, 13, 32, 0xD7FF, 0xE000, 0xFFFD, 0x10000, 0x10FFFE } },
        { "the lead character, raw", lead, { 0x10FFFF } },
        { "the lead character by reference", "&#x10FFFF;&#1114111;", { 0x10FFFF, 0x10FFFF } },
        { "the lead character twice, raw", lead + lead, { 0x10FFFF, 0x10FFFF } },
        { "the lead character before what follows it in a stand-in",
          lead + "\xf3\xb0\x80\x81" + lead + "\xf4\x80\x80\x91\xf3\xb0\x80\x80" + lead + "&#1;",
          { 0x10FFFF, 0xF0001, 0x10FFFF, 0x100011, 0xF0000, 0x10FFFF, 1 } },
        { "private-use characters alone", "\xf3\xb0\x80\x81\xf4\x80\x80\x91", { 0xF0001, 0x100011 } },
        { "stand-ins side by side", "&#1;" + lead + "&#x110000;&#xFFFF;" + lead + "&#x10FFFF;",
          { 1, 0x10FFFF, 0x110000, 0xFFFF, 0x10FFFF, 0x10FFFF } },
        { "between entities", "&amp;&#1;&lt;&#x3FFFFF;&quot;", { '&', 1, '<', 0x3FFFFF, '"' } },
    };
    for (const auto& c : values)
    {
        const auto text = "<A b=\"" + c.value + "\">" + c.value + "</A>";
        const auto read = untrusted::parseXml (text.data(), text.size(), limits);
        const auto element = untrusted::parseXmlElement (text.data(), text.size(), limits);
        ASSERT_EQ (read.outcome, XmlOutcome::tree) << c.name;
        ASSERT_EQ (element.outcome, XmlOutcome::tree) << c.name;
        EXPECT_EQ (charsOf (read.tree["b"].toString()), c.expected) << c.name;
        EXPECT_EQ (charsOf (element.element->getStringAttribute ("b")), c.expected) << c.name;
        EXPECT_EQ (charsOf (element.element->getAllSubText()), c.expected) << c.name << ", in text";
    }

    // References in comments, CDATA sections and instructions are text, and
    // each of them ends at its own terminator, whatever it holds.
    struct TextCase { const char* name; std::string text; std::vector<juce::juce_wchar> expected; };
    const TextCase texts[] = {
        { "a reference in a CDATA section", "<A><![CDATA[&#1;" + lead + "]]></A>", { '&', '#', '1', ';', 0x10FFFF } },
        { "in a comment and an instruction", "<?xml version=\"1.0\"?><!-- &#0; --><A><!-- &#1; &#0; --><?x &#0;?>&#4;</A>",
          { 4 } },
        { "a comment holding a CDATA opener", "<A><!-- <![CDATA[ -->&#1;</A>", { 1 } },
        { "an instruction holding a comment opener", "<A><?x <!-- ?>&#2;</A>", { 2 } },
        { "a CDATA section holding a comment opener", "<A><![CDATA[<!--]]>&#3;</A>", { '<', '!', '-', '-', 3 } },
    };
    for (const auto& c : texts)
    {
        const auto element = untrusted::parseXmlElement (c.text.data(), c.text.size(), limits);
        ASSERT_EQ (element.outcome, XmlOutcome::tree) << c.name;
        EXPECT_EQ (charsOf (element.element->getAllSubText()), c.expected) << c.name;
        EXPECT_EQ (outcomeOf (c.text), XmlOutcome::tree) << c.name;
    }

    const std::pair<const char*, std::string> refused[] = {
        { "U+0000", "<A b=\"&#0;\"/>" },
        { "U+0000 in hex", "<A>&#x000;</A>" },
        { "one past what a string holds", "<A b=\"&#x400000;\"/>" },
        { "one past what a string holds, in decimal", "<A b=\"&#4194304;\"/>" },
        { "past what any number holds", "<A b=\"&#999999999999999999999999999999;\"/>" },
        { "without its semicolon", "<A b=\"&#1\"/>" },
        { "without digits", "<A b=\"&#;\"/>" },
        { "an upper-case X", "<A b=\"&#X1;\"/>" },
        { "a sign", "<A b=\"&#-1;\"/>" },
        { "in a tag", "<A &#1;/>" },
        { "the lead character in a tag", "<A b=\"1\" &#x10FFFF;/>" },
        { "the lead character in an element's name", "<A" + lead + "/>" },
        { "the lead character in an attribute's name", "<A b" + lead + "=\"1\"/>" },
        { "before the root", "<!-- -->&#1;<A/>" },
        { "after the root", "<A/>&#1;" },
        { "after a comment opener in a value", "<A b=\"<!--\" c=\"&#1;-->\"/>" },
        { "in the declaration", "<?xml version=\"&#1;\"?><A/>" },
        { "in a document type", "<!DOCTYPE A [<!ENTITY e \"&#1;\">]><A b=\"&e;\"/>" },
    };
    for (const auto& [name, text] : refused)
    {
        EXPECT_EQ (outcomeOf (text), XmlOutcome::refused) << name;
        EXPECT_EQ (untrusted::parseXmlElement (text.data(), text.size(), limits).outcome, XmlOutcome::refused) << name;
    }
}

// At full size, under the state's limit.
TEST (UntrustedXml, documentsNestedPastTheLimitAreRefusedAtFullSize)
{
    constexpr size_t maxBytes = 1024 * 1024;
    auto documents = hostilexml::nestings (maxBytes);
    documents.push_back ({ "plain nesting", hostilexml::repeated ("<VELDO_QUAVIR>", "<a>", "</a>", maxBytes) });
    for (const auto& d : documents)
    {
        ASSERT_LE (d.text.size(), maxBytes);
        EXPECT_EQ (untrusted::parseXml (d.text.data(), d.text.size(), { maxBytes, 8, 64 }).outcome, XmlOutcome::refused)
            << d.name;
    }

    // Wide is not deep: every sibling that fits is read.
    std::string siblings = "<A>";
    while (siblings.size() + 8 <= maxBytes)
        siblings += "<b/>";
    siblings += "</A>";
    const auto read = untrusted::parseXml (siblings.data(), siblings.size(), { maxBytes, 8, 64 });
    ASSERT_EQ (read.outcome, XmlOutcome::tree);
    EXPECT_EQ (read.tree.getNumChildren(), (int) (maxBytes - 7) / 4);
}

// As wide as a state's limits allow: each is read or refused by both builders
// in time that grows with its size. (Appending each element to its parent's
// list once took 49 s for a megabyte of siblings; names each new, 2 s.)
TEST (UntrustedXml, wideDocumentsAreReadOrRefusedInTimeThatGrowsWithTheirSize)
{
    constexpr size_t maxBytes = 1024 * 1024;
    const untrusted::XmlLimits stateLimits { maxBytes, 8, 256 };
    const auto documents = hostilexml::widths ("A", maxBytes);
    const XmlOutcome expected[] = { XmlOutcome::tree, XmlOutcome::refused, XmlOutcome::refused };
    ASSERT_EQ (documents.size(), std::size (expected));

    for (size_t i = 0; i < documents.size(); ++i)
    {
        const auto& d = documents[i];
        // Both builders read on this thread.
        const auto started = quavir_test::threadCpuSeconds();
        const auto read = untrusted::parseXml (d.text.data(), d.text.size(), stateLimits);
        const auto element = untrusted::parseXmlElement (d.text.data(), d.text.size(), stateLimits);
        const auto cpu = quavir_test::threadCpuSeconds() - started;
        std::cout << d.name << ", " << d.text.size() << " bytes: " << cpu << " s of CPU" << std::endl;

        EXPECT_LT (cpu, hostilexml::readBoundCpuSeconds) << d.name;
        EXPECT_EQ (read.outcome, expected[i]) << d.name;
        EXPECT_EQ (element.outcome, expected[i]) << d.name;
        if (expected[i] == XmlOutcome::tree)
        {
            EXPECT_EQ (read.tree.getNumChildren(), (int) (maxBytes - 7) / 4) << d.name;
            ASSERT_NE (element.element, nullptr);
            EXPECT_EQ (element.element->getNumChildElements(), (int) (maxBytes - 7) / 4) << d.name;
            EXPECT_TRUE (element.element->getChildElement (0)->hasTagName ("a"));
        }
    }
}

TEST (UntrustedXml, whatTheFrameworksWriterWroteReadsBackTheSame)
{
    juce::ValueTree state ("VELDO_QUAVIR");
    state.setProperty ("BleedOverride", true, nullptr);
    state.setProperty ("text", juce::String::fromUTF8 ("&<>\"' \t\r\n\xc3\xa9\xf0\x9d\x84\x9e;&#x41;"), nullptr);
    const auto path = heldstrings::pathWithControlCharacters();
    const auto notUtf8 = heldstrings::pathNotUtf8();
    state.setProperty ("path", path, nullptr);
    state.setProperty ("notUtf8", notUtf8, nullptr);
    state.setProperty ("number", -0.000123456789, nullptr);
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "Fluid", nullptr).setProperty ("value", 450.5, nullptr);
    state.appendChild (param, nullptr);
    juce::ValueTree deepest = state;
    for (int level = 2; level <= limits.maxDepth; ++level)
    {
        juce::ValueTree child ("L" + juce::String (level));
        child.setProperty ("base64", "1.QA", nullptr);  // an ordinary name, an ordinary value
        deepest.appendChild (child, nullptr);
        deepest = child;
    }

    const juce::String written[] = {
        state.toXmlString(),
        state.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
    };
    for (const auto& text : written)
    {
        const auto read = untrusted::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
        ASSERT_EQ (read.outcome, XmlOutcome::tree) << text;
        EXPECT_TRUE (read.tree.isEquivalentTo (state)) << read.tree.toXmlString();
        EXPECT_TRUE (read.tree["BleedOverride"].isString());  // as the framework's trees read properties
        EXPECT_EQ (charsOf (read.tree["path"].toString()), charsOf (path));
        EXPECT_EQ (charsOf (read.tree["notUtf8"].toString()), charsOf (notUtf8));
        EXPECT_EQ (charsOf (read.tree["notUtf8"].toString()),
                   (std::vector<juce::juce_wchar> { '/', 't', 'm', 'p', '/', 'c', 'a', 'f', 9, ' ', 1, 0xF, 0xD800, 0x200000,
                                                    '.', 's', 't', 'a', 't', 'e' }));
    }
}

TEST (UntrustedXml, aReadDocumentIsItsRootAsATree)
{
    const std::string text = "<A b=\"1&#x41;\" c=\"x\r\ny\">text<C/><![CDATA[more]]></A>";
    const auto read = untrusted::parseXml (text.data(), text.size(), limits);
    ASSERT_EQ (read.outcome, XmlOutcome::tree);
    EXPECT_TRUE (read.tree.hasType ("A"));
    EXPECT_EQ (read.tree["b"].toString(), "1A");
    EXPECT_EQ (read.tree["c"].toString(), "x y");  // a line break in a value is a blank in XML
    EXPECT_EQ (read.tree.getPropertyName (0).toString(), "b");
    EXPECT_EQ (read.tree.getNumChildren(), 1);

    const auto element = untrusted::parseXmlElement (text.data(), text.size(), limits);
    ASSERT_EQ (element.outcome, XmlOutcome::tree);
    EXPECT_EQ (element.element->getAllSubText(), "textmore");
    EXPECT_EQ (element.element->getNumChildElements(), 3);  // text, C, text
    EXPECT_EQ (element.element->getStringAttribute ("b"), "1A");
}

TEST (UntrustedBase64, aBlockIsDecodedOnlyWhenItsTextCanHoldTheSizeItDeclares)
{
    juce::MemoryBlock original ("QUAVIR state", 12);
    const auto written = original.toBase64Encoding();

    juce::MemoryBlock decoded;
    ASSERT_TRUE (untrusted::decodeBase64Block (written, 1024, decoded));
    EXPECT_EQ (decoded, original);

    const auto text = written.fromFirstOccurrenceOf (".", false, false);
    struct Case { juce::String block; size_t limit; };
    const Case refused[] = {
        { "-1." + text, 1024 },           // the framework reads it as SIZE_MAX
        { "2000000000." + text, 1u << 31 },
        { "13." + text, 1024 },           // one byte more than sixteen characters hold
        { "12." + text, 11 },             // over the caller's limit
        { "99999999999999999999." + text, 1024 },
        { "+12." + text, 1024 },
        { " 12." + text, 1024 },
        { "12" + text, 1024 },            // no size at all
        { "", 1024 },
    };
    for (const auto& c : refused)
    {
        juce::MemoryBlock untouched ("kept", 4);
        EXPECT_FALSE (untrusted::decodeBase64Block (c.block, c.limit, untouched)) << c.block;
        EXPECT_EQ (untouched, juce::MemoryBlock ("kept", 4)) << c.block;
    }

    ASSERT_TRUE (untrusted::decodeBase64Block ("0.", 0, decoded));
    EXPECT_EQ (decoded.getSize(), 0u);

    // The framework reads leading zeros as it reads any digits.
    ASSERT_TRUE (untrusted::decodeBase64Block ("0000000000000000000000" + written, 1024, decoded));
    EXPECT_EQ (decoded, original);
}

TEST_F (UntrustedFiles, onlyRegularFilesWithinTheLimitAreRead)
{
    const auto regular = folder.getChildFile ("regular.xml");
    ASSERT_TRUE (regular.replaceWithText ("<A/>"));

    const auto fifo = folder.getChildFile ("fifo.preset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const auto zeroLink = folder.getChildFile ("zero.preset");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));

    const auto fileLink = folder.getChildFile ("link.xml");
    ASSERT_TRUE (regular.createSymbolicLink (fileLink, true));

    const auto atLimit = folder.getChildFile ("at-limit");
    ASSERT_TRUE (atLimit.replaceWithText (juce::String::repeatedString ("x", 100)));
    const auto overLimit = folder.getChildFile ("over-limit");
    ASSERT_TRUE (overLimit.replaceWithText (juce::String::repeatedString ("x", 101)));

    struct Case { const char* name; juce::File file; bool read; };
    const Case cases[] = {
        { "a regular file", regular, true },
        { "a link to a regular file", fileLink, true },
        { "a file at the limit", atLimit, true },
        // A pipe would block the reader until something writes to it.
        { "a named pipe", fifo, false },
        // A device reads without end.
        { "a link to a device", zeroLink, false },
        { "a folder", folder, false },
        { "a missing file", folder.getChildFile ("missing"), false },
        { "a file over the limit", overLimit, false },
        { "no file at all", juce::File(), false },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes ("stale", 5);
        const auto result = untrusted::readFile (c.file, 100, bytes);
        EXPECT_EQ (result.wasOk(), c.read) << c.name;
        if (c.read)
            EXPECT_EQ (bytes.getSize(), (size_t) c.file.getSize()) << c.name;
        else
            EXPECT_EQ (bytes.toString(), "stale") << c.name << ": a refused read leaves the block alone";
    }

    EXPECT_EQ (untrusted::parseXmlFile (fifo, limits).outcome, XmlOutcome::refused);
    EXPECT_EQ (untrusted::parseXmlFile (regular, limits).outcome, XmlOutcome::tree);
}
