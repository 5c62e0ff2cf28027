#include "core/PluginProcessor.h"
#include "core/StandaloneSettings.h"
#include "tests/support/CpuClock.h"
#include "tests/support/HostileXml.h"
#include "tests/support/SingleLineWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include <sys/stat.h>

namespace
{
class StandaloneSettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("quavir-standalone");
        ASSERT_TRUE (folder.createDirectory());
        file = folder.getChildFile ("QUAVIR.settings");
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::MemoryBlock bytes() const
    {
        juce::MemoryBlock b;
        file.loadFileAsData (b);
        return b;
    }

    // The settings the window would have written by the time the program ends.
    static void useAsTheWindowDoes (StandaloneSettings& settings)
    {
        settings.setValue ("windowX", 12);
        settings.setValue ("filterState", juce::MemoryBlock ("state", 5).toBase64Encoding());
    }

    juce::File folder, file;
};

juce::String nested (const juce::String& tag, int depth)
{
    return juce::String::repeatedString ("<" + tag + ">", depth) + juce::String::repeatedString ("</" + tag + ">", depth);
}

std::string settingsDocument (const juce::String& values)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n").toStdString();
}
} // namespace

TEST (StandaloneSettings, liveWhereTheFrameworksStandaloneProgramKeepsThem)
{
    EXPECT_EQ (StandaloneSettings::defaultFile ("QUAVIR"),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/QUAVIR.settings"));
}

// The framework's own settings file writes the fixture, as an earlier build of
// the program did, and reads it back as the reference.
TEST_F (StandaloneSettingsFile, aFileTheFrameworkWroteReadsAsItReadsItAndIsWrittenByteForByteTheSame)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile written (file, options);
        written.setValue ("windowX", 40);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", "a <device> & \"its\" name");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys");
        written.setValue ("audioSetup", &setup);
        written.setValue ("shouldMuteInput", true);
        written.setValue ("filterState", juce::MemoryBlock ("<A b=\"1\"/>", 10).toBase64Encoding());
        written.setValue ("lastStateFile", "/home/someone/<a> state.xml");
        ASSERT_TRUE (written.save());
    }
    const auto original = bytes();
    juce::PropertiesFile reference (file, options);

    {
        StandaloneSettings settings (file);
        EXPECT_FALSE (settings.wasRefused());
        EXPECT_EQ (settings.getAllProperties(), reference.getAllProperties());
        EXPECT_EQ (settings.getValue ("audioSetup"),
                   "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"a &lt;device&gt; &amp; &quot;its&quot; name\" "
                   "audioDeviceRate=\"48000.0\"><MIDIINPUT name=\"Keys\"/></DEVICESETUP>");

        ASSERT_TRUE (settings.save());
        EXPECT_EQ (bytes(), original);
    }
    EXPECT_EQ (bytes(), original);  // nothing changed since: not written again
}

TEST_F (StandaloneSettingsFile, xmlWrittenAsTextIsHandedOnAsTheFrameworkWritesItAndStoredAsAnElement)
{
    ASSERT_TRUE (file.replaceWithText (settingsDocument (
        "<VALUE name='audioSetup' val='  &lt;DEVICESETUP   deviceType = \"ALSA\"&gt;&lt;MIDIINPUT name=\"Keys\"&gt;&lt;/MIDIINPUT&gt;&lt;/DEVICESETUP&gt;'/>\n"
        "<VALUE name='lastStateFile' val='not &lt;xml'/>\n")));

    StandaloneSettings settings (file);
    EXPECT_EQ (settings.getValue ("audioSetup"), "<DEVICESETUP deviceType=\"ALSA\"><MIDIINPUT name=\"Keys\"/></DEVICESETUP>");
    EXPECT_EQ (settings.getValue ("lastStateFile"), "not <xml");

    settings.setValue ("windowX", 1);
    ASSERT_TRUE (settings.saveIfNeeded());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("<VALUE name=\"audioSetup\">\r\n    <DEVICESETUP deviceType=\"ALSA\">")) << text;
    EXPECT_TRUE (text.contains ("<VALUE name=\"lastStateFile\" val=\"not &lt;xml\"/>")) << text;
}

TEST_F (StandaloneSettingsFile, aFileThatCannotBeReadSafelyIsRefusedWholeAndNeverWritten)
{
    const auto state = [] (const juce::String& block) { return "<VALUE name=\"filterState\" val=\"" + block + "\"/>\n"; };
    const auto audioSetup = [] (const juce::String& inner) { return "<VALUE name=\"audioSetup\">" + inner + "</VALUE>\n"; };
    const juce::String good = "<VALUE name=\"windowX\" val=\"40\"/>\n";

    struct Case { const char* name; std::string text; const char* why; };
    const Case cases[] = {
        { "30,000 nested elements", nested ("PROPERTIES", 30000).toStdString(), "is not a settings file that can be read safely" },
        { "an audio set-up nested 30,000 deep", settingsDocument (good + audioSetup (nested ("DEVICESETUP", 30000))),
          "is not a settings file that can be read safely" },
        { "an audio set-up one level too deep",
          settingsDocument (audioSetup (nested ("DEVICESETUP", StandaloneSettings::maxFileDepth - 1))), "is not a settings file that can be read safely" },
        { "an audio set-up too deep, as text",
          settingsDocument (good + "<VALUE name=\"audioSetup\" val=\""
                            + nested ("A", StandaloneSettings::maxFileDepth + 1).replace ("<", "&lt;").replace (">", "&gt;") + "\"/>"),
          "\"audioSetup\" holds XML" },
        // Never the window's: it writes one element.
        { "an audio set-up of two elements, as text",
          settingsDocument (good + "<VALUE name=\"audioSetup\" val=\"&lt;a/&gt;&lt;b/&gt;\"/>"), "\"audioSetup\" holds XML" },
        { "a processing instruction inside an element, left open", "<PROPERTIES>" + good.toStdString() + "<VALUE name=\"x\"><?pi?>\n",
          "is not a settings file that can be read safely" },
        // Markup that is not well-formed may be anyone's: it is kept, not replaced.
        { "a file cut short", "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"windowX\" va",
          "is not a settings file that can be read safely" },
        { "a document type", "<!DOCTYPE PROPERTIES [<!ENTITY a \"aaaa\">]>" + settingsDocument (good), "is not a settings file that can be read safely" },
        { "a base64 attribute", settingsDocument ("<VALUE name=\"x\" base64:val=\"-1.\"/>"), "is not a settings file that can be read safely" },
        { "broken UTF-8", "<PROPERTIES><VALUE name=\"x\" val=\"\xc3\"/></PROPERTIES>", "is not a settings file that can be read safely" },
        { "a state of size -1", settingsDocument (good + state ("-1.abcdefgh")), "\"filterState\" is not a plug-in state" },
        { "a state larger than its text", settingsDocument (good + state ("2000000000.abcd")), "\"filterState\" is not a plug-in state" },
        { "a state larger than the plug-in reads", settingsDocument (state ("1048577." + juce::String::repeatedString ("A", 1398104))),
          "\"filterState\" is not a plug-in state" },
        { "a file over the limit", settingsDocument (good + juce::String::repeatedString (" ", (int) StandaloneSettings::maxFileBytes)),
          "is too large" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.text.data(), c.text.size()));
        const auto original = bytes();
        {
            StandaloneSettings settings (file);
            EXPECT_TRUE (settings.getRefusal().startsWith (file.getFullPathName())) << settings.getRefusal();
            EXPECT_TRUE (settings.getRefusal().contains (c.why)) << settings.getRefusal();
            EXPECT_EQ (settings.getAllProperties().size(), 0);

            useAsTheWindowDoes (settings);
            EXPECT_EQ (settings.getValue ("windowX"), "12");  // the run goes on with its own settings
            EXPECT_FALSE (settings.saveIfNeeded());
        }
        EXPECT_EQ (bytes(), original);
    }
}

TEST_F (StandaloneSettingsFile, somethingElseWhereTheFileBelongsIsRefusedAndLeftThere)
{
    // A pipe is refused without waiting for a writer.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        StandaloneSettings settings (file);
        EXPECT_TRUE (settings.getRefusal().contains ("is not a file")) << settings.getRefusal();
        useAsTheWindowDoes (settings);
    }
    struct stat st {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISFIFO (st.st_mode));

    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("inside").create());
    {
        StandaloneSettings settings (file);
        EXPECT_TRUE (settings.wasRefused());
        useAsTheWindowDoes (settings);
    }
    EXPECT_TRUE (file.getChildFile ("inside").existsAsFile());
}

// As the framework would: a missing file, or one that is not a settings
// document, gives an empty set and is written with the run's settings.
TEST_F (StandaloneSettingsFile, aMissingFileOrOneThatIsNoSettingsDocumentIsWrittenWithTheRunsSettings)
{
    struct Case { const char* name; const char* text; };
    const Case cases[] = {
        { "no file", nullptr },
        { "an empty file", "" },
        { "another document", "<SETTINGS windowX=\"40\"/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        file.deleteFile();
        if (c.text != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.text));
        }
        {
            StandaloneSettings settings (file);
            EXPECT_FALSE (settings.wasRefused());
            EXPECT_EQ (settings.getAllProperties().size(), 0);
            useAsTheWindowDoes (settings);
        }
        StandaloneSettings reread (file);
        EXPECT_EQ (reread.getValue ("windowX"), "12");
        EXPECT_EQ (reread.getValue ("filterState"), juce::MemoryBlock ("state", 5).toBase64Encoding());
    }
}

namespace
{
// A plug-in state's base64 block as the window writes it, of this many bytes.
juce::String stateBlock (size_t bytes)
{
    juce::MemoryBlock state (bytes);
    for (size_t i = 0; i < bytes; ++i)
        state[i] = (char) (i * 7 + i / 251);
    return state.toBase64Encoding();
}

juce::String quotes (int count)
{
    return juce::String::repeatedString ("\"", count);
}
} // namespace

// Whatever a load takes is written as a file a load takes again, which reads
// back the values it kept and is written again byte for byte the same: near
// the limits too. Values that would take the file past one are left out of
// it, the window's own last; the set keeps them for the rest of the run.
TEST_F (StandaloneSettingsFile, whatALoadTakesIsWrittenAsAFileALoadTakesThatIsWrittenAgainUnchanged)
{
    const auto value = [] (const juce::String& name, const juce::String& val) {
        return "<VALUE name=\"" + name + "\" val='" + val + "'/>\n";
    };
    const auto largestState = stateBlock (AudioPluginAudioProcessor::maxStateBytes);
    const auto smallState = stateBlock (5000);
    const auto window = value ("windowX", "40") + value ("windowY", "50") + value ("shouldMuteInput", "1");
    const auto audioSetup = value ("audioSetup", "&lt;DEVICESETUP deviceType=\"ALSA\"/&gt;");

    struct Case { const char* name; juce::String values; juce::StringArray leftOut; };
    const Case cases[] = {
        { "a value the window does not use, of quotes, up to the limit",
          window + audioSetup + value ("notes", quotes ((int) StandaloneSettings::maxFileBytes - 400)), { "notes" } },
        { "an audio set-up held as text, as deep as a value may be",
          window + value ("lastStateFile", "/a/state") + value ("audioSetup", nested ("A", StandaloneSettings::maxFileDepth)
                                                                                  .replace ("<", "&lt;").replace (">", "&gt;")),
          { "audioSetup" } },
        { "a last state file of quotes beside the largest plug-in state",
          window + audioSetup + value ("filterState", largestState) + value ("lastStateFile", "/" + quotes (130000)),
          { "audioSetup", "lastStateFile" } },
        { "a plug-in state with more than the window writes, up to the limit",
          window + value ("filterState", smallState + quotes ((int) StandaloneSettings::maxFileBytes - 8000)), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = settingsDocument (c.values);
        ASSERT_LE (text.size(), StandaloneSettings::maxFileBytes);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        StandaloneSettings taken (file);
        ASSERT_FALSE (taken.wasRefused()) << taken.getRefusal();
        if (taken.containsKey ("filterState"))
        {
            EXPECT_TRUE (taken.getValue ("filterState") == smallState || taken.getValue ("filterState") == largestState)
                << "kept as the window writes it";
        }
        ASSERT_TRUE (taken.save());
        const auto first = bytes();
        EXPECT_LE (first.getSize(), StandaloneSettings::maxFileBytes);

        StandaloneSettings reread (file);
        ASSERT_FALSE (reread.wasRefused()) << reread.getRefusal();
        for (const auto& name : taken.getAllProperties().getAllKeys())
        {
            EXPECT_EQ (reread.containsKey (name), ! c.leftOut.contains (name)) << name;
            if (reread.containsKey (name))
                EXPECT_EQ (reread.getValue (name), taken.getValue (name)) << name;
            EXPECT_TRUE (taken.containsKey (name)) << name << ": the set keeps what the file left out";
        }
        ASSERT_TRUE (reread.save());
        EXPECT_TRUE (bytes() == first);
    }
}

// A value read from the file that would not fit even beside the window's own
// alone is never written: the file stays as it is until the window has
// written its own value in its place.
TEST_F (StandaloneSettingsFile, aFileThatWouldBeRefusedIsNeverWritten)
{
    // Each quote written as "&quot;": six times the limit's sixth.
    const auto text = settingsDocument ("<VALUE name=\"windowX\" val='" + quotes ((int) StandaloneSettings::maxFileBytes / 6 + 1)
                                        + "'/>\n<VALUE name=\"windowY\" val=\"50\"/>\n");
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    const auto original = bytes();

    StandaloneSettings settings (file);
    ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
    settings.setValue ("shouldMuteInput", true);
    EXPECT_FALSE (settings.save());
    EXPECT_TRUE (bytes() == original);

    settings.setValue ("windowX", 12);
    EXPECT_TRUE (settings.save());
    StandaloneSettings reread (file);
    EXPECT_EQ (reread.getValue ("windowX"), "12");
    EXPECT_EQ (reread.getValue ("windowY"), "50");
    EXPECT_EQ (reread.getValue ("shouldMuteInput"), "1");
}

// As many values as the limit holds, each named once but the first, named
// again last: read in a time linear in the file, the later value in the
// place of the first.
TEST_F (StandaloneSettingsFile, aFileOfAsManyValuesAsItsLimitHoldsIsReadInAFractionOfASecond)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n<VALUE name=\"windowX\" val=\"1\"/>\n";
    const std::string last = "<VALUE name=\"windowX\" val=\"2\"/>\n</PROPERTIES>\n";
    int count = 0;
    for (;; ++count)
    {
        const auto entry = "<VALUE name=\"" + std::to_string (10000 + count) + "\" val=\"1\"/>\n";
        if (text.size() + entry.size() + last.size() > StandaloneSettings::maxFileBytes)
            break;
        text += entry;
    }
    text += last;
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    ASSERT_GT (count, 69000);

    const auto started = quavir_test::threadCpuSeconds();
    StandaloneSettings settings (file);
    const auto seconds = quavir_test::threadCpuSeconds() - started;
    std::cout << "read " << count + 1 << " values (" << text.size() << " bytes) in " << seconds << " s of CPU" << std::endl;

    ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
    EXPECT_EQ (settings.getAllProperties().size(), count + 1);
    EXPECT_EQ (settings.getAllProperties().getAllKeys()[0], "windowX");
    EXPECT_EQ (settings.getValue ("windowX"), "2");
    EXPECT_EQ (settings.getValue (juce::String (10000 + count - 1)), "1");

    // Reading in quadratic time took tens of seconds.
    EXPECT_LT (seconds, hostilexml::readBoundCpuSeconds);
}

namespace
{
// The CPU time f takes: the settings are read and written on the calling thread.
double cpuSecondsFor (const std::function<void()>& f)
{
    const auto started = quavir_test::threadCpuSeconds();
    f();
    return quavir_test::threadCpuSeconds() - started;
}
} // namespace

// Files crafted against the reader's look-ups: names that all share one hash
// under the framework's string hash, and values each holding XML whose names
// keep within the limit one by one but not together. Each is read, written
// and read back in time linear in its size, every value kept.
TEST_F (StandaloneSettingsFile, aFileCraftedAgainstTheLookUpsIsReadAndWrittenInAFractionOfASecond)
{
    // Values that would grow past the limit in the writing are left out of
    // the file: each "ß" is written as a reference, each quote as "&quot;".
    struct Case { hostilexml::Document d; bool allWritten; };
    const Case cases[] = {
        { { "names that share one hash", hostilexml::settingsOfSharedHashNames (StandaloneSettings::maxFileBytes) }, false },
        { { "names that share one hash, in half the limit", hostilexml::settingsOfSharedHashNames (StandaloneSettings::maxFileBytes / 2) }, true },
        { { "values holding 258,826 names in all", hostilexml::settingsOfValuesHoldingNames() }, false },
    };

    for (const auto& [d, allWritten] : cases)
    {
        SCOPED_TRACE (d.name);
        ASSERT_LE (d.text.size(), StandaloneSettings::maxFileBytes);
        ASSERT_TRUE (file.replaceWithData (d.text.data(), d.text.size()));

        std::unique_ptr<StandaloneSettings> settings;
        const auto read = cpuSecondsFor ([&] { settings = std::make_unique<StandaloneSettings> (file); });
        ASSERT_FALSE (settings->wasRefused()) << settings->getRefusal();
        EXPECT_GT (settings->getAllProperties().size(), 250);

        bool saved = false;
        const auto written = cpuSecondsFor ([&] { saved = settings->save(); });
        ASSERT_TRUE (saved);
        std::unique_ptr<StandaloneSettings> reread;
        const auto readAgain = cpuSecondsFor ([&] { reread = std::make_unique<StandaloneSettings> (file); });
        std::cout << d.name << ": read in " << read << " s, written in " << written << " s, read again in " << readAgain
                  << " s of CPU" << std::endl;

        if (allWritten)
            EXPECT_EQ (reread->getAllProperties(), settings->getAllProperties());
        else
            EXPECT_FALSE (reread->wasRefused());
        // In quadratic time these took tens of seconds each.
        EXPECT_LT (read, hostilexml::readBoundCpuSeconds);
        EXPECT_LT (written, hostilexml::readBoundCpuSeconds);
        EXPECT_LT (readAgain, hostilexml::readBoundCpuSeconds);
    }
}

// Every name the file brings reaches the framework's list of names, those of
// an audio set-up held as text too: they count against the file's one limit.
TEST_F (StandaloneSettingsFile, theNamesOfAnAudioSetUpHeldAsTextCountAgainstTheFilesOneLimit)
{
    std::string held = "<VALUE name=\"extra\"><a";
    for (size_t i = 0; i < 255; ++i)
        held += " " + hostilexml::nameNumber (i) + "=\"\"";
    held += "/></VALUE>\n";
    // Alone, it keeps within the limit.
    std::string setup = "<VALUE name=\"audioSetup\" val='&lt;DEVICESETUP&gt;";
    for (size_t i = 255; i < (size_t) StandaloneSettings::maxFileNames;)
    {
        setup += "&lt;b";
        for (const auto end = std::min (i + 255, (size_t) StandaloneSettings::maxFileNames); i < end; ++i)
            setup += " " + hostilexml::nameNumber (i) + "=\"\"";
        setup += "/&gt;";
    }
    setup += "&lt;/DEVICESETUP&gt;'/>\n";

    const auto text = settingsDocument (held + setup);
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    const StandaloneSettings settings (file);
    EXPECT_TRUE (settings.getRefusal().contains ("\"audioSetup\" holds XML")) << settings.getRefusal();
}

// Values held as text whose names keep within the limit one by one, not
// together: written as elements within the file's one limit, the rest as
// strings, and all read back as they were.
TEST_F (StandaloneSettingsFile, valuesHeldAsTextWhoseNamesTogetherPassTheLimitAreWrittenAndReadBackAsTheyWere)
{
    const auto text = hostilexml::settingsOfValuesHoldingNames (3);
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    StandaloneSettings settings (file);
    ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
    ASSERT_EQ (settings.getAllProperties().size(), 3);
    ASSERT_TRUE (settings.save());

    StandaloneSettings reread (file);
    ASSERT_FALSE (reread.wasRefused()) << reread.getRefusal();
    EXPECT_EQ (reread.getAllProperties(), settings.getAllProperties());
}

namespace
{
// A string of characters XML carries and does not, markup among them.
juce::String anyString (juce::Random& r)
{
    static const juce::juce_wchar chars[] = { 'a', 'Z', '0', ' ', '<', '>', '&', '"', '\'', '/', '=', '\t', '\n', '\r',
                                              1, 0x1f, 0x7f, 0xe9, 0x20ac, 0xfffe, 0x1f600 };
    static const char* const pieces[] = { "<3", "<a/><b/>", "<a x=\"1\">hello</a>", "<a/>", "</a>", "<!-- c -->", "&amp;", " <b>" };
    juce::String s;
    for (int n = r.nextInt (8); --n >= 0;)
        s += r.nextInt (4) == 0 ? juce::String (pieces[r.nextInt (juce::numElementsInArray (pieces))])
                                : juce::String::charToString (chars[r.nextInt (juce::numElementsInArray (chars))]);
    return s;
}

// An element with attributes, text (blank or not) and elements inside.
std::unique_ptr<juce::XmlElement> anyElement (juce::Random& r, int depth)
{
    static const char* const tags[] = { "A", "b", "DEVICESETUP", "x-y.z", "c_1" };
    auto e = std::make_unique<juce::XmlElement> (tags[r.nextInt (juce::numElementsInArray (tags))]);
    for (int n = r.nextInt (4); --n >= 0;)
        e->setAttribute ("at" + juce::String (r.nextInt (5)), anyString (r));
    for (int n = depth > 0 ? r.nextInt (4) : 0; --n >= 0;)
    {
        if (r.nextBool())
            e->addChildElement (juce::XmlElement::createTextElement (r.nextBool() ? juce::String (" \n ") : anyString (r)));
        else
            e->addChildElement (anyElement (r, depth - 1).release());
    }
    return e;
}
} // namespace

// The framework's single-line writer crashes on an element with children
// that follows text: the framework never holds such a value. The random
// contents below are written by that writer wherever the reader's own
// prediction says it does not crash.
static bool writerCrashesOn (const juce::XmlElement& element)
{
    return StandaloneSettings::singleLineWriterCrashesOn (element);
}

// The reader's prediction of where the framework's single-line writer fails
// is the writer's own answer: on the shapes it fails on and those next to
// them, its wrap length to the byte (references and names beyond ASCII
// counted as it writes them), and random elements with text.
TEST (StandaloneSettings, predictsExactlyWhereTheFrameworksSingleLineWriterFails)
{
    // An attribute the writer writes as ` x="..."` in this many bytes, of
    // pieces it writes in so many each; then one more.
    const auto attributes = [] (int bytes, const char* piece = "a", int pieceBytes = 1) {
        return juce::String ("x=\"") + juce::String::repeatedString (juce::String::fromUTF8 (piece), (bytes - 5) / pieceBytes) + "\" y=\"1\"";
    };
    struct Case { juce::String xml; bool fails; };
    const Case cases[] = {
        { "<a>t<b><c/></b></a>", true },
        { "<a>t<b>u<c/></b></a>", true },               // its last child an element
        { "<a>t<b>u<c/>v</b></a>", false },
        { "<a><b><c/></b>t</a>", false },                // text after, not before
        { "<a>t<b/><c><d/></c></a>", false },            // the element after the one after text
        { "<a><b>t<c><d/></c></b></a>", true },          // deeper down
        { "<a>t<b>u<c>v<d/></c>w</b></a>", true },
        { "<a>t<b>u<c>v<d/>w</c>x</b></a>", false },
        { "<a>t<b " + attributes (60) + "/></a>", false },  // at the wrap length
        { "<a>t<b " + attributes (61) + "/></a>", true },   // one byte past it
        { "<a>t<b " + attributes (60, "&amp;", 5) + "/></a>", false },
        { "<a>t<b " + attributes (65, "&amp;", 5) + "/></a>", true },
        { "<a>t<b " + attributes (65, "\xc3\xa9", 6) + "/></a>", true },  // written as "&#233;"
        { "<a " + attributes (200) + ">t</a>", false },  // wrapped only after text
        { "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\">t<MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto element = juce::parseXML (c.xml);  // our own text
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (singlelinewriter::streamsLineEnd (*element), c.fails);
        EXPECT_EQ (StandaloneSettings::singleLineWriterCrashesOn (*element), c.fails);
    }

    int failing = 0;
    for (int seed = 1; seed <= 2000; ++seed)
    {
        juce::Random r ((juce::int64) seed * 0x9E3779B97F4A7C15LL);
        const auto element = anyElement (r, 4);
        const auto fails = singlelinewriter::streamsLineEnd (*element);
        failing += fails;
        ASSERT_EQ (StandaloneSettings::singleLineWriterCrashesOn (*element), fails)
            << seed << "\n" << element->toString (juce::XmlElement::TextFormat().withoutHeader());
    }
    EXPECT_GT (failing, 100) << "the random elements hold the shapes that matter";
}

// Settings files holding XML the framework's single-line writer crashes on,
// in a value not the window's and in the audio set-up, as an element and as
// text. The audio set-up is handed to the window without its text, and what
// the window hands back when its device is missing, that very element, is
// written on one line; the other value is kept, and written as a string. What
// is written reads back the same through ours and through the framework's
// reader, which writes every element it holds on one line.
TEST_F (StandaloneSettingsFile, xmlTheFrameworksSingleLineWriterCrashesOnIsNeverHandedToItNorWrittenAsAnElement)
{
    const juce::String setup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\">";
    const juce::String longAttributes = "x=\"" + juce::String::repeatedString ("a", 60) + "\" y=\"b\"";
    const auto held = [] (const juce::String& name, const juce::String& xml) { return "<VALUE name=\"" + name + "\">" + xml + "</VALUE>\n"; };
    const auto asText = [] (const juce::String& name, const juce::String& xml) {
        return "<VALUE name=\"" + name + "\" val=\"" + xml.replace ("&", "&amp;").replace ("<", "&lt;").replace ("\"", "&quot;") + "\"/>\n";
    };

    // The audio set-up handed to the window; none when empty.
    struct Case { const char* name; juce::String values; juce::String audioSetup; };
    const Case cases[] = {
        { "an audio set-up with text, then an element with children",
          held ("audioSetup", setup + "t<MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>"),
          "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\"><MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>" },
        { "the same held as text",
          asText ("audioSetup", setup + "t<MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>"),
          "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\"><MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>" },
        { "an audio set-up with text, then an element of long attributes",
          held ("audioSetup", setup + "t<MIDIINPUT name=\"x\" " + longAttributes + "/>u</DEVICESETUP>"),
          "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\"><MIDIINPUT name=\"x\" " + longAttributes + "/></DEVICESETUP>" },
        { "an audio set-up with text in CDATA, then an element ending in one",
          held ("audioSetup", setup + "<![CDATA[t]]><MIDIINPUT name=\"x\">u<A/></MIDIINPUT></DEVICESETUP>"),
          "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Nope\"><MIDIINPUT name=\"x\"><A/></MIDIINPUT></DEVICESETUP>" },
        { "a value with text, then an element with children", held ("notes", "<a>t<b><c/></b></a>"), {} },
        { "the same held as text, as the framework's reader makes it", asText ("notes", "<a>t<b>  <c/></b></a>"), {} },
        { "a value with text, then an element of long attributes", held ("notes", "<a>t<b " + longAttributes + "/></a>"), {} },
        { "a value with text, then an element ending in one", held ("notes", "<a>t<b>u<c/></b></a>"), {} },
    };

    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;

    // Each case on its own: one that fails does not hide the next.
    const auto check = [&] (const Case& c) {
        const auto text = settingsDocument ("<VALUE name='windowX' val='40'/>\n" + c.values);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        juce::String notes;
        {
            StandaloneSettings settings (file);
            ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
            notes = settings.getValue ("notes");
            EXPECT_EQ (settings.getValue ("audioSetup"), c.audioSetup);

            // As the window does: the framework's parser reads the audio set-up,
            // and its set of values writes it back on one line.
            if (auto handedBack = settings.getXmlValue ("audioSetup"))
            {
                ASSERT_FALSE (singlelinewriter::streamsLineEnd (*handedBack));
                settings.setValue ("audioSetup", handedBack.get());
            }
            useAsTheWindowDoes (settings);
            ASSERT_TRUE (settings.saveIfNeeded());
        }

        juce::MemoryBlock written;
        ASSERT_TRUE (file.loadFileAsData (written));
        untrusted::NameBudget names;
        const auto document = untrusted::parseXmlElement (written.getData(), written.getSize(), { 1 << 22, 100, 1 << 20 }, names,
                                                          untrusted::BlankText::dropped);  // as the framework's reader
        ASSERT_NE (document.element, nullptr) << file.loadFileAsString();
        for (const auto* value : document.element->getChildIterator())
        {
            if (const auto* element = value->getFirstChildElement(); element != nullptr && ! element->isTextElement())
            {
                ASSERT_FALSE (singlelinewriter::streamsLineEnd (*element)) << file.loadFileAsString();
            }
        }

        StandaloneSettings reread (file);
        ASSERT_FALSE (reread.wasRefused()) << reread.getRefusal();
        EXPECT_EQ (reread.getValue ("notes"), notes);
        EXPECT_EQ (reread.getValue ("audioSetup"), c.audioSetup);
        juce::PropertiesFile byTheFramework (file, options);
        EXPECT_EQ (byTheFramework.getAllProperties(), reread.getAllProperties()) << file.loadFileAsString();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        check (c);
    }
}

// Values the framework writes that are no element, or elements with text:
// read as its own reader reads them. The audio set-up, which the window
// parses again, is handed on only as an element our reader checked.
TEST_F (StandaloneSettingsFile, valuesTheFrameworkWritesAreReadAsItReadsThemAndAnAudioSetUpOnlyAsACheckedElement)
{
    struct Case { const char* name; juce::String values; const char* key; const char* expected; };
    const Case cases[] = {
        { "text that starts as markup", "<VALUE name='k' val='&lt;3'/>", "k", "<3" },
        { "two elements as text", "<VALUE name='k' val='&lt;a/&gt;&lt;b/&gt;'/>", "k", "<a/><b/>" },
        { "an element held as text, as it is", "<VALUE name='k' val=' &lt;a  x=\"1\"/&gt;'/>", "k", " <a  x=\"1\"/>" },
        { "an element with text", "<VALUE name='k'>\n  <a x=\"1\">hello <b/> there</a>\n</VALUE>", "k", "<a x=\"1\">hello <b/> there</a>" },
        { "an element with children after text, which the framework's own writer crashes on",
          "<VALUE name='k'><a>t<b><c/></b></a></VALUE>", "k", "<a>t<b>  <c/></b></a>" },
        { "an element with blank text between", "<VALUE name='k'>\n  <a>\n    <b/>\n  </a>\n</VALUE>", "k", "<a><b/></a>" },
        { "an audio set-up held as text", "<VALUE name='audioSetup' val=' &lt;a  x=\"1\"/&gt;'/>", "audioSetup", "<a x=\"1\"/>" },
        { "an audio set-up that is no element", "<VALUE name='audioSetup' val='ALSA'/>", "audioSetup", nullptr },
        { "an audio set-up of text", "<VALUE name='audioSetup'>&lt;a/&gt;</VALUE>", "audioSetup", nullptr },
        { "an audio set-up, then one that is no element",
          "<VALUE name='audioSetup' val='&lt;a/&gt;'/><VALUE name='audioSetup' val='x'/>", "audioSetup", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = settingsDocument ("<VALUE name='windowX' val='40'/>\n" + c.values + "\n");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        StandaloneSettings settings (file);
        ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
        EXPECT_EQ (settings.getValue ("windowX"), "40");
        EXPECT_EQ (settings.containsKey (c.key), c.expected != nullptr);
        if (c.expected != nullptr)
            EXPECT_EQ (settings.getValue (c.key), juce::String::fromUTF8 (c.expected));
    }
}

// Random contents of the framework's settings file, written by the framework:
// ours reads them as the framework reads them, and what ours then writes reads
// back the same.
TEST_F (StandaloneSettingsFile, whatTheFrameworkWritesIsReadAsItReadsItAndWrittenBackTheSame)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;

    int startingAsMarkup = 0;  // strings the framework writes as such, that look like XML
    for (int seed = 1; seed <= 300; ++seed)
    {
        SCOPED_TRACE (seed);
        // Spread: the generator's first numbers from nearby seeds are alike.
        juce::Random r ((juce::int64) seed * 0x9E3779B97F4A7C15LL);
        file.deleteFile();
        {
            juce::PropertiesFile written (file, options);
            for (int n = r.nextInt (6); --n >= 0;)
            {
                // Not a key the window reads: those hold what the window wrote.
                const auto key = "k" + anyString (r);
                if (r.nextBool())
                {
                    // The framework's parser takes names XML does not ("<3/>"), and
                    // writes them into a file that is no XML; and its reader crashes
                    // on what its writer does: left out.
                    const auto value = anyString (r);
                    const auto asElement = juce::parseXML (value);
                    if (asElement != nullptr)
                    {
                        const auto text = asElement->toString();
                        if (writerCrashesOn (*asElement)
                            || untrusted::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), { 1 << 20, 100, 1 << 20 }).outcome
                                   != untrusted::XmlOutcome::tree)
                            continue;
                    }
                    startingAsMarkup += value.startsWithChar ('<') && asElement == nullptr;
                    written.setValue (key, value);
                }
                else if (const auto element = anyElement (r, 3); ! writerCrashesOn (*element))
                    written.setValue (key, element.get());
            }
            ASSERT_TRUE (written.save());
        }
        bool frameworkCrashes = false;
        {
            // The framework's reader crashes where its single-line writer
            // does, on elements as it reads them back from the file: then
            // there is no reference, but ours still reads the file, and writes
            // one the framework reads.
            juce::MemoryBlock b;
            ASSERT_TRUE (file.loadFileAsData (b));
            untrusted::NameBudget names;
            const auto read = untrusted::parseXmlElement (b.getData(), b.getSize(), { 1 << 22, 100, 1 << 20 }, names,
                                                          untrusted::BlankText::dropped);
            ASSERT_TRUE (read.element != nullptr) << file.loadFileAsString();
            for (const auto* value : read.element->getChildIterator())
                if (const auto* held = value->getFirstChildElement(); held != nullptr && ! held->isTextElement())
                    frameworkCrashes = frameworkCrashes || singlelinewriter::streamsLineEnd (*held);
        }

        StandaloneSettings settings (file);
        ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal() << "\n" << file.loadFileAsString();
        if (! frameworkCrashes)
        {
            juce::PropertiesFile reference (file, options);
            EXPECT_EQ (settings.getAllProperties(), reference.getAllProperties()) << file.loadFileAsString();
        }

        ASSERT_TRUE (settings.save());
        StandaloneSettings reread (file);
        ASSERT_FALSE (reread.wasRefused()) << reread.getRefusal();
        EXPECT_EQ (reread.getAllProperties(), settings.getAllProperties()) << file.loadFileAsString();
        // And the framework's own reader, which refuses a whole file for one
        // name it does not take, reads back what was saved too.
        juce::PropertiesFile rereadByTheFramework (file, options);
        EXPECT_EQ (rereadByTheFramework.getAllProperties(), settings.getAllProperties()) << file.loadFileAsString();
    }
    EXPECT_GT (startingAsMarkup, 10) << "the contents hold the strings that matter";
}

// A string that is XML goes into the file as an element only where both
// readers read it back exactly: ours, and the framework's, which takes only
// names of letters, digits and "_-:." from the first 128 characters and refuses
// the whole file for any other.
TEST_F (StandaloneSettingsFile, aValueIsWrittenAsAnElementOnlyWhereTheFrameworksReaderTakesItsNames)
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    const char* const values[] = { u8"<\u00e9/>", u8"<a \u00e9=\"1\"/>", u8"<a><b\u20ac/></a>", u8"<ok x-y.z:w_1=\"2\"/>" };

    StandaloneSettings settings (file);
    for (size_t i = 0; i < std::size (values); ++i)
        settings.setValue ("k" + juce::String ((int) i), juce::String::fromUTF8 (values[i]));
    useAsTheWindowDoes (settings);
    ASSERT_TRUE (settings.save());

    juce::PropertiesFile byTheFramework (file, options);
    EXPECT_EQ (byTheFramework.getAllProperties(), settings.getAllProperties()) << file.loadFileAsString();
    StandaloneSettings reread (file);
    EXPECT_EQ (reread.getAllProperties(), settings.getAllProperties()) << file.loadFileAsString();
    // The one whose names both take is still stored as an element.
    EXPECT_TRUE (file.loadFileAsString().contains ("<ok x-y.z:w_1=\"2\"/>")) << file.loadFileAsString();
}

// The file's names are one budget, spent on the audio set-up the window
// writes first, then on the values in their order: what is kept, and in what
// form, is the same wherever the audio set-up stands in the file.
TEST_F (StandaloneSettingsFile, whetherAValueIsKeptDoesNotDependOnItsPlaceInTheFile)
{
    std::string many = "<VALUE name=\"extra\"><a";
    for (size_t i = 0; i < 255; ++i)
        many += " " + hostilexml::nameNumber (i) + "=\"\"";
    many += ">";
    for (size_t i = 255; i < (size_t) StandaloneSettings::maxFileNames - 6;)
    {
        many += "<b";
        for (const auto end = std::min (i + 255, (size_t) StandaloneSettings::maxFileNames - 6); i < end; ++i)
            many += " " + hostilexml::nameNumber (i) + "=\"\"";
        many += "/>";
    }
    many += "</a></VALUE>\n";
    const std::string setup = "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE>\n";

    juce::XmlElement newSetup ("DEVICESETUP");
    for (const auto* attribute : { "deviceType", "audioOutputDeviceName", "audioDeviceRate", "audioDeviceBufferSize", "audioDeviceOutChans" })
        newSetup.setAttribute (attribute, "1");

    juce::StringPairArray kept[2];
    for (const bool setupFirst : { true, false })
    {
        SCOPED_TRACE (setupFirst ? "the audio set-up first" : "the audio set-up last");
        const auto text = settingsDocument (setupFirst ? setup + many : many + setup);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        {
            StandaloneSettings settings (file);
            ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
            ASSERT_TRUE (settings.containsKey ("extra"));
            settings.setValue ("audioSetup", &newSetup);
            ASSERT_TRUE (settings.save());
        }
        StandaloneSettings reread (file);
        ASSERT_FALSE (reread.wasRefused()) << reread.getRefusal();
        EXPECT_TRUE (reread.containsKey ("extra"));
        EXPECT_EQ (reread.getValue ("audioSetup"), newSetup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        kept[setupFirst ? 0 : 1] = reread.getAllProperties();
    }
    for (const auto* key : { "extra", "audioSetup" })
        EXPECT_EQ (kept[0][key], kept[1][key]) << key;
}

// An audio set-up held as text with blank text or CDATA inside reads back,
// once saved, as it was saved, at every load after.
TEST_F (StandaloneSettingsFile, anAudioSetUpHeldAsTextReadsBackAsSavedAtEveryLoad)
{
    const char* const setups[] = { "&lt;DEVICESETUP&gt;&lt;![CDATA[  ]]&gt;&lt;/DEVICESETUP&gt;",
                                   "&lt;DEVICESETUP&gt;&lt;![CDATA[ \n ]]&gt;&lt;MIDIINPUT name=\"k\"/&gt;&lt;![CDATA[ ]]&gt;&lt;/DEVICESETUP&gt;",
                                   "&lt;DEVICESETUP&gt;  &lt;MIDIINPUT name=\"k\"/&gt; &lt;/DEVICESETUP&gt;",
                                   "&lt;DEVICESETUP&gt;&lt;![CDATA[x]]&gt;&lt;/DEVICESETUP&gt;" };
    for (const auto* setup : setups)
    {
        SCOPED_TRACE (setup);
        const auto text = settingsDocument (juce::String ("<VALUE name='audioSetup' val='") + setup + "'/>\n");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        juce::String first;
        for (int load = 0; load < 4; ++load)
        {
            StandaloneSettings settings (file);
            ASSERT_FALSE (settings.wasRefused()) << settings.getRefusal();
            const auto now = settings.getValue ("audioSetup");
            if (load == 0)
                first = now;
            else
                EXPECT_EQ (now, first) << "load " << load << "\n" << file.loadFileAsString();
            settings.setValue ("windowX", load);
            ASSERT_TRUE (settings.save());
        }
    }
}
