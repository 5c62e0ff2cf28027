#include "core/UntrustedInput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using untrusted::XmlOutcome;

constexpr untrusted::XmlLimits limits { 4096, 8 };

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

TEST (UntrustedXml, whatTheFrameworkCannotParseSafelyIsRefusedAndTheRestRead)
{
    struct Case { const char* name; std::string text; XmlOutcome expected; };
    const Case cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?>\r\n<A b=\"1\"><C d=\"&amp;&lt;&#65;&#x41;&#X10FFFF;\"/></A>",
          XmlOutcome::tree },
        { "a reference of twelve digits", "<A b=\"&#000000000065;\"/>", XmlOutcome::tree },
        { "a lone ampersand, no reference: left to the parser", "<A>&</A>", XmlOutcome::notXml },
        { "not XML", "not xml at all <", XmlOutcome::notXml },
        { "empty", "", XmlOutcome::notXml },

        // The parser allocates the size a base64 attribute declares.
        { "a base64 attribute", "<A base64:x=\"-1.\"/>", XmlOutcome::refused },
        { "a large base64 attribute", "<A b=\"1\"><C base64:data=\"500000000.\"/></A>", XmlOutcome::refused },

        // A broken reference sends the parser past the end of its text.
        { "a hex reference at the end", "<A>&#x", XmlOutcome::refused },
        { "a hex reference without its semicolon", "<A>&#x41", XmlOutcome::refused },
        { "a hex reference broken off in a value", "<A b=\"&#x4g;\"/>", XmlOutcome::refused },
        { "a hex reference without digits", "<A b=\"&#x;\"/>", XmlOutcome::refused },
        { "a decimal reference at the end", "<A>&#65", XmlOutcome::refused },
        { "a reference with nothing after it", "<A>&#", XmlOutcome::refused },
        { "a reference beyond the code points", "<A b=\"&#x110000;\"/>", XmlOutcome::refused },
        { "a hex reference of nine digits", "<A b=\"&#x000000041;\"/>", XmlOutcome::refused },
        { "a broken reference in a comment", "<A/><!-- &#x -->", XmlOutcome::refused },

        // Not well-formed: one value is read and the other written back.
        { "an attribute twice", "<A BleedOverride=\"1\" x=\"2\" BleedOverride=\"0\"/>", XmlOutcome::refused },
        { "an attribute twice in a child", "<A><B a=\"1\" a=\"1\"/></A>", XmlOutcome::refused },

        // The parser's entity expansion, endless loop and reading past the text.
        { "a document type", "<!DOCTYPE s [<!ENTITY a \"&a;\">]><A x=\"&a;\"/>", XmlOutcome::refused },
        { "a processing instruction inside", "<A><?x version=\"1.0\"?>\r\n-", XmlOutcome::refused },
        { "broken UTF-8", std::string ("<A b=\"\xc2\"/>"), XmlOutcome::refused },
    };

    for (const auto& c : cases)
        EXPECT_EQ (outcomeOf (c.text), c.expected) << c.name;

    std::string deep;
    for (int i = 0; i < 9; ++i)
        deep += "<a>";
    EXPECT_EQ (outcomeOf (deep), XmlOutcome::refused);
    EXPECT_EQ (outcomeOf (std::string (limits.maxBytes + 1, ' ')), XmlOutcome::refused);

    std::string manyAttributes = "<A";
    for (int i = 0; i <= untrusted::maxAttributes; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"\"";
    manyAttributes += "/>";
    EXPECT_EQ (untrusted::parseXml (manyAttributes.data(), manyAttributes.size(), { 1 << 20, 8 }).outcome,
               XmlOutcome::refused);
}

TEST (UntrustedXml, aReadDocumentIsItsRootAsATree)
{
    const std::string text = "<A b=\"1&#x41;\"><C/></A>";
    const auto read = untrusted::parseXml (text.data(), text.size(), limits);
    ASSERT_EQ (read.outcome, XmlOutcome::tree);
    EXPECT_TRUE (read.tree.hasType ("A"));
    EXPECT_EQ (read.tree["b"].toString(), "1A");
    EXPECT_EQ (read.tree.getNumChildren(), 1);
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
