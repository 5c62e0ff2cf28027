// Preset files on their own: the text written, what is read back, what is
// refused, names, and listing.

#include "presets/PresetFixture.h"
#include "tests/support/CpuClock.h"
#include "tests/support/HostileXml.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <iostream>
#include <iterator>
#include <unistd.h>

using namespace guitest;

namespace
{
juce::ValueTree sampleState()
{
    AudioPluginAudioProcessor p;
    p.apvts.getParameter ("MatterX")->setValueNotifyingHost (0.25f);
    return p.buildStateTree();
}

int countFilesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
}

// Lets writes past a few bytes fail in this process, as on a full disk.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit (RLIMIT_FSIZE, &old); }
    rlimit old {};
};
} // namespace

TEST (PresetFiles, TextIsTheStateTreeWithCrLfAndReadsBackEqual)
{
    TemporaryDataFolders folders;
    auto state = sampleState();
    state.setProperty ("BleedOverride", true, nullptr);

    const auto target = folders.user.getChildFile ("Warm pad.preset");
    ASSERT_TRUE (savePresetFile (state, target).wasOk());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto raw = bytes.toString();
    EXPECT_TRUE (raw.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (raw.contains ("\r\n<VELDO_QUAVIR"));
    for (int i = 0; i < raw.length(); ++i)
    {
        if (raw[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && raw[i - 1] == '\r') << "a lone LF at " << i;
        }
    }
    EXPECT_EQ (raw, presetText (state)) << "the same text as the host's state chunk";

    const auto back = loadTreeFromFile (target);
    ASSERT_TRUE (back.isValid());
    EXPECT_EQ (presetText (back), presetText (state));
    EXPECT_EQ (back["BleedOverride"].toString(), "1") << "a boolean comes back as text";

    // Nothing but the preset is left in the folder.
    EXPECT_EQ (countFilesIn (folders.user), 1);
}

TEST (PresetFiles, ShownNames)
{
    const struct { const char* file; const char* shown; } cases[] = {
        { "/p/Warm pad.preset", "Warm pad" },
        { "/p/.preset", ".preset" },          // the only dot is the first character: shown whole
        { "/p/pad.v2.preset", "pad.v2" },     // a further dot stays
        { "/p/sub/Bass.preset", "Bass" },
        { "/p/noextension", "noextension" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetDisplayName (juce::File (c.file)), c.shown) << c.file;
}

TEST (PresetFiles, HostileOrBrokenFilesGiveNoTree)
{
    TemporaryDataFolders folders;
    const auto valid = presetText (sampleState());
    juce::String deep;
    for (int i = 0; i < 40; ++i)
        deep << "<a>";

    const struct { const char* name; juce::MemoryBlock bytes; } cases[] = {
        { "empty", {} },
        { "not xml", juce::MemoryBlock ("hello", 5) },
        { "another root", juce::MemoryBlock ("<SETTINGS showCrosshair=\"1\"/>", 29) },
        { "document type with entities",
          [] { juce::String t ("<?xml version=\"1.0\"?><!DOCTYPE VELDO_QUAVIR [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
                               "<VELDO_QUAVIR x=\"&b;\"/>");
               return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); }() },
        { "processing instruction inside, left open",
          [] { juce::String t ("<VELDO_QUAVIR><?evil x?>text");
               return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); }() },
        { "a reference that is an element", juce::MemoryBlock ("<a>&<b>&#x41;</a>", 17) },
        { "broken UTF-8",
          [] { juce::MemoryBlock b ("<VELDO_QUAVIR name=\"\xc3\"/>", 24); return b; }() },
        { "too deep",
          [&] { juce::String t ("<VELDO_QUAVIR>" + deep + "</VELDO_QUAVIR>");
                return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); }() },
        { "too large",
          [&] { juce::MemoryBlock b (AudioPluginAudioProcessor::maxStateBytes + 10, true);
                b.copyFrom (valid.toRawUTF8(), 0, valid.getNumBytesAsUTF8());
                std::memset (static_cast<char*> (b.getData()) + valid.getNumBytesAsUTF8(), ' ',
                             b.getSize() - valid.getNumBytesAsUTF8());
                return b; }() },
        { "cut off", juce::MemoryBlock (valid.toRawUTF8(), (size_t) valid.getNumBytesAsUTF8() / 2) },
        { "base64 attribute", juce::MemoryBlock ("<VELDO_QUAVIR base64:x=\"-1.\"/>", 30) },
        { "broken character reference", juce::MemoryBlock ("<VELDO_QUAVIR>&#x", 17) },
        { "attribute twice", juce::MemoryBlock ("<VELDO_QUAVIR a=\"1\" a=\"0\"/>", 27) },
    };

    for (const auto& c : cases)
    {
        const auto f = folders.user.getChildFile (juce::String (c.name) + ".preset");
        ASSERT_TRUE (f.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_FALSE (loadTreeFromFile (f).isValid()) << c.name;
    }
    for (const auto& d : hostilexml::nestings (AudioPluginAudioProcessor::maxStateBytes))
    {
        const auto f = folders.user.getChildFile (juce::String (d.name) + ".preset");
        ASSERT_TRUE (f.replaceWithData (d.text.data(), d.text.size()));
        EXPECT_FALSE (loadTreeFromFile (f).isValid()) << d.name;
    }

    // An instruction inside a whole preset is skipped.
    const auto withInstruction = folders.user.getChildFile ("instruction.preset");
    ASSERT_TRUE (withInstruction.replaceWithText ("<VELDO_QUAVIR SpikeOverride=\"1\"><?x y?>text</VELDO_QUAVIR>"));
    EXPECT_TRUE (loadTreeFromFile (withInstruction)["SpikeOverride"]);
    EXPECT_FALSE (loadTreeFromFile (folders.user.getChildFile ("missing.preset")).isValid());
    EXPECT_FALSE (loadTreeFromFile (folders.user).isValid()) << "a folder";

    // Opening a pipe for reading would wait for a writer, and a device reads without end.
    const auto fifo = folders.user.getChildFile ("fifo.preset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_FALSE (loadTreeFromFile (fifo).isValid()) << "a named pipe";
    const auto device = folders.user.getChildFile ("zero.preset");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, true));
    EXPECT_FALSE (loadTreeFromFile (device).isValid()) << "a link to a device";
}

// The widest preset files the state's limit allows, read or refused in time
// that grows with their size. (Names each new once took 2 s.)
TEST (PresetFiles, TheWidestFilesAreReadOrRefusedInTimeThatGrowsWithTheirSize)
{
    TemporaryDataFolders folders;
    const auto documents = hostilexml::widths ("VELDO_QUAVIR", AudioPluginAudioProcessor::maxStateBytes);
    const bool read[] = { true, false, false };
    ASSERT_EQ (documents.size(), std::size (read));

    for (size_t i = 0; i < documents.size(); ++i)
    {
        const auto& d = documents[i];
        const auto f = folders.user.getChildFile (juce::String (d.name) + ".preset");
        ASSERT_TRUE (f.replaceWithData (d.text.data(), d.text.size()));
        // The file is read on this thread.
        const auto started = quavir_test::threadCpuSeconds();
        EXPECT_EQ (loadTreeFromFile (f).isValid(), read[i]) << d.name;
        const auto cpu = quavir_test::threadCpuSeconds() - started;
        std::cout << "a preset file of " << d.name << ": " << cpu << " s of CPU" << std::endl;
        EXPECT_LT (cpu, hostilexml::readBoundCpuSeconds) << d.name;
    }
}

TEST (PresetFiles, NamesAreCheckedBeforeTheyBecomePaths)
{
    const juce::String tooLong = juce::String::repeatedString ("n", maxPresetNameLength + 1);
    const char* refused[] = { "", "   ", "../x", "/tmp/x", "~", "~x", "a/b", "a\\b", ".", "..", "...", " . ",
                              ".hidden", "a..b", "tab\tname", "new\nline", "x:y", "a*b", "q?", "<a>", "pipe|",
                              "quote\"", "\x7f" };
    for (auto* typed : refused)
    {
        const auto checked = checkPresetName (typed);
        EXPECT_FALSE (checked.isUsable()) << "accepted: [" << typed << "]";
    }
    EXPECT_FALSE (checkPresetName (tooLong).isUsable());

    const struct { const char* typed; const char* name; } accepted[] = {
        { "Warm pad", "Warm pad" }, { "  spaced  ", "spaced" }, { "pad.v2", "pad.v2" },
        { "untitled preset", "untitled preset" }, { "Ünïcode ☆", "Ünïcode ☆" }, { "a-b_c (1)", "a-b_c (1)" },
        // Names musicians use: only what a common file system cannot hold is refused.
        { "Lead C# minor", "Lead C# minor" }, { "Pad #2", "Pad #2" }, { "Bass, dark", "Bass, dark" },
        { "#tag", "#tag" }, { "a@b", "a@b" }, { "semi;", "semi;" }, { "c^d", "c^d" },
        { "50% wet & dry + [x] {y} = 'z' $1 !", "50% wet & dry + [x] {y} = 'z' $1 !" },
        // Close to the names Windows keeps, but not them.
        { "CONSOLE", "CONSOLE" }, { "Con Brio", "Con Brio" }, { "COM10", "COM10" }, { "LPT", "LPT" },
        { "nul-ish", "nul-ish" }, { "AUXiliary.v2", "AUXiliary.v2" },
    };
    for (const auto& c : accepted)
    {
        const auto checked = checkPresetName (juce::CharPointer_UTF8 (c.typed));
        EXPECT_TRUE (checked.isUsable()) << c.typed << ": " << checked.problem;
        EXPECT_EQ (checked.name, juce::String (juce::CharPointer_UTF8 (c.name)));
    }
    EXPECT_TRUE (checkPresetName (juce::String::repeatedString ("n", maxPresetNameLength)).isUsable());

    // What no common file system can hold, names Windows keeps for devices
    // (with any extension, in any case), and a trailing dot, all with the
    // same message.
    const char* notAFileName[] = { "x:y", "a*b", "q?", "<a>", "pipe|", "quote\"", "a\\b", "tab\tname", "\x7f",
                                   "a..b", "pad.", "pad .", "pad. ", "CON", "con", "Con.txt", "nul.preset", "PRN",
                                   "aux", "COM1", "com9", "LPT1", "lpt9.v2", "AUX .x", "COM\xc2\xb9", "lpt\xc2\xb3" };
    for (auto* typed : notAFileName)
        EXPECT_EQ (checkPresetName (juce::CharPointer_UTF8 (typed)).problem, "That name cannot be a file name.")
            << "[" << typed << "]";
    EXPECT_EQ (checkPresetName ("").problem, "Please enter a name.");
    EXPECT_EQ (checkPresetName (".x").problem, "A name cannot start with . or ~");
    EXPECT_EQ (checkPresetName (tooLong).problem, "At most 64 characters, please.");

    const juce::File folder ("/presets/user");
    EXPECT_EQ (presetFileFor (folder, "pad"), folder.getChildFile ("pad.preset"));
    EXPECT_EQ (presetFileFor (folder, "Lead C# minor"), folder.getChildFile ("Lead C# minor.preset"));
}

TEST (PresetFiles, AFailedWriteKeepsTheOldPresetAndLeavesNoPartialFile)
{
    TemporaryDataFolders folders;
    const auto target = folders.user.getChildFile ("Keep.preset");
    ASSERT_TRUE (target.replaceWithText ("old preset"));

    {
        FileSizeLimit limit (16);
        const auto result = savePresetFile (sampleState(), target);
        EXPECT_TRUE (result.failed());
    }
    EXPECT_EQ (target.loadFileAsString(), "old preset");
    EXPECT_EQ (countFilesIn (folders.user), 1) << "the partial file is removed";

    // A folder named like the preset is refused and stays a folder.
    const auto folderTarget = folders.user.getChildFile ("Folder.preset");
    ASSERT_TRUE (folderTarget.createDirectory());
    EXPECT_TRUE (savePresetFile (sampleState(), folderTarget).failed());
    EXPECT_TRUE (folderTarget.isDirectory());
    EXPECT_EQ (countFilesIn (folders.user), 2);

    // A missing folder (a name that would have gone elsewhere) fails too.
    EXPECT_TRUE (savePresetFile (sampleState(), folders.user.getChildFile ("no/such/folder.preset")).failed());
}

TEST (PresetFiles, AReadOnlyFolderKeepsTheOldPreset)
{
    TemporaryDataFolders folders;
    const auto target = folders.user.getChildFile ("Keep.preset");
    ASSERT_TRUE (target.replaceWithText ("old preset"));
    ASSERT_TRUE (folders.user.setReadOnly (true, false));

    const auto state = sampleState();
    // Permissions do not bind root: act as an ordinary user meanwhile.
    const bool asRoot = geteuid() == 0;
    if (asRoot)
    {
        ASSERT_EQ (seteuid (65534), 0);
    }
    const auto result = savePresetFile (state, target);
    if (asRoot)
    {
        ASSERT_EQ (seteuid (0), 0);
    }

    EXPECT_TRUE (result.failed());
    folders.user.setReadOnly (false, false);
    EXPECT_EQ (target.loadFileAsString(), "old preset");
    EXPECT_EQ (countFilesIn (folders.user), 1);
}

TEST (PresetFiles, ListingIsSortedBoundedAndDoesNotLoopThroughLinks)
{
    TemporaryDataFolders folders;
    const auto f = folders.factory;
    for (auto* name : { "a.preset", "b.preset", "B/c.preset", "B/Deep/e.preset", "d.PRESET", "notes.txt",
                        ".hidden.preset", "Z folder/z.preset" })
    {
        f.getChildFile (name).getParentDirectory().createDirectory();
        f.getChildFile (name).replaceWithText ("x");
    }
    // Links back up the tree and to itself.
    ASSERT_TRUE (f.createSymbolicLink (f.getChildFile ("B/loop"), true));
    ASSERT_TRUE (folders.root.createSymbolicLink (f.getChildFile ("up"), true));

    juce::StringArray steps;
    for (auto& file : findPresetFiles (f, { ".preset" }))
        steps.add (file.getRelativePathFrom (f));
    EXPECT_EQ (steps.joinIntoString ("|"), ".hidden.preset|a.preset|b.preset|B/c.preset|B/Deep/e.preset|Z folder/z.preset");

    juce::StringArray shown;
    for (auto& file : listPresetFolder (f, { ".preset" }))
        shown.add (file.getFileName());
    EXPECT_EQ (shown.joinIntoString ("|"), ".hidden.preset|a.preset|B|b.preset|Z folder");

    EXPECT_TRUE (findPresetFiles ({}, { ".preset" }).isEmpty());
    EXPECT_TRUE (listPresetFolder (f.getChildFile ("missing"), { ".preset" }).isEmpty());
}

TEST (PresetFiles, NamesDifferingOnlyInCaseAreTwoPresetsInAFixedOrder)
{
    TemporaryDataFolders folders;
    const auto f = folders.user;
    for (auto* name : { "warm pad.preset", "Warm Pad.preset", "WARM PAD.preset", "Warm pad.preset", "b.preset" })
        ASSERT_TRUE (f.getChildFile (name).replaceWithText ("x"));

    const juce::String expected = "b.preset|WARM PAD.preset|Warm Pad.preset|Warm pad.preset|warm pad.preset";
    auto names = [&] (const juce::Array<juce::File>& files)
    {
        juce::StringArray n;
        for (auto& file : files)
            n.add (file.getFileName());
        return n.joinIntoString ("|");
    };
    EXPECT_EQ (names (findPresetFiles (f, { ".preset" })), expected);
    EXPECT_EQ (names (listPresetFolder (f, { ".preset" })), expected);

    // The same order whatever order the entries come in.
    juce::Array<juce::File> files;
    for (auto* name : { "b.preset", "warm pad.preset", "Warm pad.preset", "WARM PAD.preset", "Warm Pad.preset" })
        files.add (f.getChildFile (name));
    for (int round = 0; round < 5; ++round)
    {
        files.move (0, files.size() - 1);
        auto sorted = files;
        sortByPath (sorted);
        EXPECT_EQ (names (sorted), expected);
    }

    EXPECT_FALSE (isSameFile (f.getChildFile ("warm pad.preset"), f.getChildFile ("Warm Pad.preset")));
    EXPECT_TRUE (isSameFile (f.getChildFile ("Warm Pad.preset"), f.getChildFile ("Warm Pad.preset")));
}

TEST (PresetFiles, LinkedFoldersAreListedAndWalkedOnce)
{
    TemporaryDataFolders folders;
    const auto user = folders.user;
    // A collection kept elsewhere, linked into the preset folder, with a link
    // of its own back into the preset folder and one to itself.
    const auto collection = folders.root.getChildFile ("Collection");
    for (auto* name : { "Collection/c1.preset", "Collection/Sub/c2.preset", "Other/o.preset" })
    {
        folders.root.getChildFile (name).getParentDirectory().createDirectory();
        ASSERT_TRUE (folders.root.getChildFile (name).replaceWithText ("x"));
    }
    ASSERT_TRUE (user.getChildFile ("Own").createDirectory());
    ASSERT_TRUE (user.getChildFile ("Own/u.preset").replaceWithText ("x"));
    ASSERT_TRUE (collection.createSymbolicLink (user.getChildFile ("Linked"), true));
    ASSERT_TRUE (user.getChildFile ("Own").createSymbolicLink (collection.getChildFile ("Back to own"), true));
    ASSERT_TRUE (collection.createSymbolicLink (collection.getChildFile ("Sub/Self"), true));
    // A second link to the same collection, and links that lead nowhere or back up.
    ASSERT_TRUE (collection.createSymbolicLink (user.getChildFile ("Same again"), true));
    ASSERT_TRUE (folders.root.getChildFile ("Gone").createSymbolicLink (user.getChildFile ("Dangling"), true));
    ASSERT_TRUE (folders.root.getChildFile ("gone.preset").createSymbolicLink (user.getChildFile ("dangling.preset"), true));
    ASSERT_TRUE (user.createSymbolicLink (user.getChildFile ("Own/Up"), true));
    ASSERT_TRUE (folders.root.createSymbolicLink (user.getChildFile ("Above"), true));
    // A link to a preset file counts as that file.
    ASSERT_TRUE (folders.root.getChildFile ("Other/o.preset").createSymbolicLink (user.getChildFile ("o link.preset"), true));

    juce::StringArray steps;
    for (auto& file : findPresetFiles (user, { ".preset" }))
        steps.add (file.getRelativePathFrom (user));
    EXPECT_EQ (steps.joinIntoString ("|"), "Linked/c1.preset|Linked/Sub/c2.preset|o link.preset|Own/u.preset")
        << "the collection once, under the first link; Own under its own path, not again through the collection";

    juce::StringArray shown;
    for (auto& file : listPresetFolder (user, { ".preset" }))
        shown.add (file.getFileName());
    EXPECT_EQ (shown.joinIntoString ("|"), "Linked|o link.preset|Own|Same again")
        << "linked folders listed; dangling links and links back up left out";

    juce::StringArray inside;
    for (auto& file : listPresetFolder (user.getChildFile ("Linked"), { ".preset" }))
        inside.add (file.getFileName());
    EXPECT_EQ (inside.joinIntoString ("|"), "Back to own|c1.preset|Sub");

    // A link back to a folder on the way in is not offered, even where the
    // real folders do not nest.
    ASSERT_TRUE (user.createSymbolicLink (collection.getChildFile ("Sub/To user"), true));
    juce::StringArray sub;
    for (auto& file : listPresetFolder (user.getChildFile ("Linked/Sub"), { ".preset" }))
        sub.add (file.getFileName());
    EXPECT_EQ (sub.joinIntoString ("|"), "c2.preset");
}

TEST (PresetFiles, ListingStopsAtItsBounds)
{
    TemporaryDataFolders folders;
    auto deepest = folders.factory;
    for (int level = 0; level < maxListingDepth + 3; ++level)
    {
        deepest = deepest.getChildFile ("level" + juce::String (level));
        deepest.createDirectory();
        deepest.getChildFile ("p.preset").replaceWithText ("x");
    }
    EXPECT_EQ (findPresetFiles (folders.factory, { ".preset" }).size(), maxListingDepth - 1)
        << "files down to the deepest level listed, no further";
}
