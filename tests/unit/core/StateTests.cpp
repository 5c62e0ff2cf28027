#include "FakeSoundEngine.h"
#include "tests/support/GrowingStates.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
juce::MemoryBlock chunkOf (AudioPluginAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

void load (AudioPluginAudioProcessor& p, const juce::String& text)
{
    p.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

juce::ValueTree treeOf (const juce::MemoryBlock& chunk)
{
    return AudioPluginAudioProcessor::parseStateText (static_cast<const char*> (chunk.getData()), chunk.getSize());
}

bool loadTakes (const void* data, size_t size)
{
    return AudioPluginAudioProcessor::readStateText (data, size).outcome != untrusted::XmlOutcome::refused;
}

// Flags, parameters, model and biases well away from a fresh instance's, the
// parameters at values whose text is not short.
void makeUnusual (ProcessorWithFake& p)
{
    p->bleedOverride = true;
    p->stressOverride = true;
    p.param ("MatterX").setValueNotifyingHost (0.123456789f);
    p.param ("MatterY").setValueNotifyingHost (0.987654321f);
    p.param ("Fluid").setValueNotifyingHost (0.333333333f);
    p.param ("Instability").setValueNotifyingHost (0.3f);
    p.param ("Bend").setValueNotifyingHost (5.0f / 12.0f);
    p->setModel (11);
    p->randomize();
}

struct Snapshot
{
    bool stress, spike, bleed;
    std::vector<float> params;
    juce::Array<float> biases;
    int model;

    explicit Snapshot (ProcessorWithFake& p)
        : stress (p->stressOverride), spike (p->spikeOverride), bleed (p->bleedOverride),
          biases (p->getRandomBiases()), model (p->currentModel)
    {
        for (auto* param : p->getParameters())
            params.push_back (param->getValue());
    }

    bool operator== (const Snapshot& o) const
    {
        return stress == o.stress && spike == o.spike && bleed == o.bleed && params == o.params && biases == o.biases
               && model == o.model;
    }
};

struct RecordingStateListener : AudioPluginAudioProcessor::StateListener
{
    int calls = 0, model = -2;
    bool stress = false, spike = false, bleed = false, onMessageThread = false;

    void stateLoaded (bool st, bool sp, bool bl, int m) override
    {
        ++calls;
        stress = st; spike = sp; bleed = bl; model = m;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
};
} // namespace

TEST (State, aFreshInstanceSavesTheDocumentedTree)
{
    ProcessorWithFake p;
    const auto chunk = chunkOf (*p);
    const auto text = chunk.toString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VELDO_QUAVIR"));
    EXPECT_FALSE (text.containsChar ('\0'));
    EXPECT_EQ (text.indexOf ("BleedOverride=\"0\""), text.indexOf ("BleedOverride"));
    EXPECT_LT (text.indexOf ("BleedOverride"), text.indexOf ("SpikeOverride"));
    EXPECT_LT (text.indexOf ("SpikeOverride"), text.indexOf ("StressOverride"));

    const auto t = treeOf (chunk);
    ASSERT_TRUE (t.hasType (IDs::VELDO_QUAVIR));
    EXPECT_EQ (t[IDs::BleedOverride].toString(), "0");
    EXPECT_EQ (t[IDs::SpikeOverride].toString(), "0");
    EXPECT_EQ (t[IDs::StressOverride].toString(), "0");

    juce::StringArray paramIds;
    for (const auto& c : t)
        if (c.hasType ("PARAM"))
            paramIds.add (c[IDs::id].toString());
    EXPECT_EQ (paramIds.joinIntoString (","), "Bend,Bleed,Fluid,Instability,MatterX,MatterY,Random,Spike,Stress");

    const auto biases = t.getChildWithName (IDs::RANDOM_BIASES);
    ASSERT_EQ (biases.getNumChildren(), 186);
    for (int i = 0; i < 186; ++i)
    {
        EXPECT_TRUE (biases.getChild (i).hasType (IDs::RANDOM_BIAS));
        EXPECT_EQ ((int) biases.getChild (i)[IDs::index], i);
        EXPECT_EQ ((float) (double) biases.getChild (i)[IDs::value], p->getRandomBiases()[i]);
    }
    EXPECT_EQ (t.getChildWithName (IDs::modelIndex)[IDs::value].toString(), "7");
    EXPECT_EQ (t.indexOf (biases) + 1, t.indexOf (t.getChildWithName (IDs::modelIndex)));
}

TEST (State, savingChangingEverythingAndLoadingRestoresEveryValue)
{
    ProcessorWithFake p;
    p->bleedOverride = true;
    p.param ("Instability").setValueNotifyingHost (0.3f);
    p.param ("MatterX").setValueNotifyingHost (0.125f);
    p.param ("Bend").setValueNotifyingHost (3.0f / 12.0f);
    p->setModel (11);
    p->randomize();
    p->randomize();
    const Snapshot saved (p);
    const auto chunk = chunkOf (*p);

    p->bleedOverride = false;
    p->spikeOverride = true;
    p.param ("Instability").setValueNotifyingHost (0.9f);
    p.param ("MatterX").setValueNotifyingHost (0.8f);
    p.param ("Bend").setValueNotifyingHost (1.0f);
    p->setModel (2);
    p->randomize();
    ASSERT_FALSE (Snapshot (p) == saved);

    p->setStateInformation (chunk.getData(), (int) chunk.getSize());

    const Snapshot restored (p);
    EXPECT_TRUE (restored == saved);
    EXPECT_EQ (p.param ("Instability").convertFrom0to1 (p.param ("Instability").getValue()), 30.0f);
    EXPECT_FALSE (p->undoManager.canUndo());
    EXPECT_FALSE (p->undoManager.canRedo());
    // The list posted last reflects the whole state.
    EXPECT_EQ (p.engine->lastList(), p.list());

    // And saving again gives the same chunk.
    EXPECT_EQ (treeOf (chunkOf (*p)).isEquivalentTo (treeOf (chunk)), true);
}

TEST (State, aRootWithOnlyOneFlagResetsParametersAndKeepsModelAndBiases)
{
    ProcessorWithFake p;
    p->stressOverride = p->bleedOverride = true;
    p.param ("MatterY").setValueNotifyingHost (0.9f);
    p->setModel (5);
    p->randomize();
    const auto biases = p->getRandomBiases();

    load (*p, "<VELDO_QUAVIR SpikeOverride=\"1\"/>");

    EXPECT_TRUE (p->spikeOverride);
    EXPECT_FALSE (p->stressOverride);
    EXPECT_FALSE (p->bleedOverride);
    EXPECT_EQ (p.param ("MatterY").getValue(), 0.5f);
    EXPECT_EQ (p->currentModel.load(), 5);
    EXPECT_EQ (p->getRandomBiases(), biases);
}

TEST (State, biasesAreSetByIndexAndStrayIndicesAreSkipped)
{
    ProcessorWithFake p;
    load (*p, "<VELDO_QUAVIR><RANDOM_BIASES><RANDOM_BIAS index=\"5\" value=\"0.25\"/></RANDOM_BIASES>"
              "<modelIndex value=\"7\"/></VELDO_QUAVIR>");
    auto biases = p->getRandomBiases();
    EXPECT_EQ (biases[5], 0.25f);
    for (int i = 0; i < 186; ++i)
    {
        if (i != 5)
        {
            EXPECT_EQ (biases[i], 0.0f) << i;
        }
    }

    for (const char* index : { "-1", "186", "1e30", "nan" })
    {
        load (*p, juce::String ("<VELDO_QUAVIR><RANDOM_BIASES><RANDOM_BIAS index=\"") + index
                      + "\" value=\"0.4\"/></RANDOM_BIASES></VELDO_QUAVIR>");
        EXPECT_EQ (p->getRandomBiases(), biases) << index;
    }

    // A bias without an index sets bias 0.
    load (*p, "<VELDO_QUAVIR><RANDOM_BIASES><RANDOM_BIAS value=\"-0.125\"/></RANDOM_BIASES></VELDO_QUAVIR>");
    EXPECT_EQ (p->getRandomBiases()[0], -0.125f);
}

TEST (State, untrustedValuesAreMadeSafe)
{
    ProcessorWithFake p;
    load (*p, "<VELDO_QUAVIR>"
              "<PARAM id=\"MatterX\" value=\"nan\"/><PARAM id=\"Instability\" value=\"inf\"/>"
              "<PARAM id=\"MatterY\" value=\"0.25\"/>"
              "<RANDOM_BIASES><RANDOM_BIAS index=\"0\" value=\"nan\"/><RANDOM_BIAS index=\"1\" value=\"0.9\"/>"
              "<RANDOM_BIAS index=\"2\" value=\"-inf\"/><RANDOM_BIAS index=\"3\" value=\"-7\"/></RANDOM_BIASES>"
              "<modelIndex value=\"99\"/></VELDO_QUAVIR>");

    const auto biases = p->getRandomBiases();
    EXPECT_EQ (biases[0], 0.0f);
    EXPECT_EQ (biases[1], 0.5f);
    EXPECT_EQ (biases[2], 0.0f);
    EXPECT_EQ (biases[3], -0.5f);
    EXPECT_EQ (p.param ("MatterX").getValue(), 0.5f);     // its default
    EXPECT_EQ (p.param ("Instability").getValue(), 0.0f);
    EXPECT_EQ (p.param ("MatterY").getValue(), 0.25f);    // the rest is applied
    EXPECT_EQ (p->currentModel.load(), 7);                // the bad model index is ignored

    for (float v : p.list())
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    const auto saved = chunkOf (*p).toString();
    EXPECT_FALSE (saved.containsIgnoreCase ("nan"));
    EXPECT_FALSE (saved.containsIgnoreCase ("inf"));
}

// The switch comes back as saved, as every parameter does, but runs no step.
TEST (State, aSavedRandomPressNeverRandomises)
{
    ProcessorWithFake p;
    auto chunk = chunkOf (*p).toString().replace ("id=\"Random\" value=\"0.0\"", "id=\"Random\" value=\"1.0\"");
    ASSERT_TRUE (chunk.contains ("id=\"Random\" value=\"1.0\""));
    const auto biases = p->getRandomBiases();

    load (*p, chunk);
    EXPECT_EQ (p->getRandomBiases(), biases);
    EXPECT_FALSE (p->undoManager.canUndo());
    EXPECT_EQ (p.param ("Random").getValue(), 1.0f);
    deliverMessages();
    EXPECT_EQ (p->getRandomBiases(), biases);
}

TEST (State, aPressStillWaitingForTheMessageThreadDoesNotOutliveALoad)
{
    ProcessorWithFake p;
    const auto chunk = chunkOf (*p);
    const auto biases = p->getRandomBiases();

    std::thread host ([&] { p.param ("Random").setValueNotifyingHost (1.0f); });
    host.join();
    p->setStateInformation (chunk.getData(), (int) chunk.getSize());
    deliverMessages();

    EXPECT_EQ (p->getRandomBiases(), biases);
    EXPECT_FALSE (p->undoManager.canUndo());
}

TEST (State, chunksThatAreNotXmlLeaveAValidState)
{
    ProcessorWithFake p;
    p->setModel (9);
    const auto biases = p->getRandomBiases();

    for (const juce::String bad : { "", " \r\n", "not xml at all", "VELDO_QUAVIR/>" })
    {
        p->stressOverride = true;
        load (*p, bad);
        EXPECT_FALSE (p->stressOverride) << bad;
        EXPECT_EQ (p->currentModel.load(), 9);
        EXPECT_EQ (p->getRandomBiases(), biases);

        const auto t = treeOf (chunkOf (*p));
        EXPECT_TRUE (t.hasType (IDs::VELDO_QUAVIR)) << bad;
        EXPECT_EQ (t.getChildWithName (IDs::RANDOM_BIASES).getNumChildren(), 186);
        int params = 0;
        for (const auto& c : t)
            params += c.hasType ("PARAM");
        EXPECT_EQ (params, 9);
    }

    p->setStateInformation (nullptr, 0);
    EXPECT_TRUE (treeOf (chunkOf (*p)).hasType (IDs::VELDO_QUAVIR));
}

TEST (State, oversizedOrDeeplyNestedChunksAreRefused)
{
    ProcessorWithFake p;
    p->spikeOverride = true;
    const Snapshot before (p);

    juce::String big ("<VELDO_QUAVIR SpikeOverride=\"0\">");
    big << juce::String::repeatedString ("<x a=\"0123456789\"/>", 60000) << "</VELDO_QUAVIR>";
    ASSERT_GT (big.getNumBytesAsUTF8(), AudioPluginAudioProcessor::maxStateBytes);
    load (*p, big);
    EXPECT_TRUE (Snapshot (p) == before);

    juce::String deep = "<VELDO_QUAVIR SpikeOverride=\"0\">";
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    load (*p, deep);
    EXPECT_TRUE (Snapshot (p) == before);

    // Entities would expand: a declaration of them is refused.
    load (*p, "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"&a;&a;\">]>"
              "<VELDO_QUAVIR SpikeOverride=\"0\" x=\"&a;\"/>");
    EXPECT_TRUE (Snapshot (p) == before);

    // A negative size is no chunk at all.
    p->setStateInformation ("<VELDO_QUAVIR/>", -5);
    EXPECT_TRUE (Snapshot (p) == before);

    // What looks like elements in comments, values and character data is not depth.
    const juce::String shallow = "<?xml version=\"1.0\"?><!-- <a><a><a><a><a><a><a><a><a> -->"
                                 "<VELDO_QUAVIR SpikeOverride=\"0\" note=\"&lt;a>&lt;a>&lt;a>&lt;a>&lt;a>&lt;a>&lt;a>&lt;a>&lt;a>\">"
                                 "<b/><b/><c><d/><![CDATA[<a><a><a><a><a><a><a><a><a>]]></c></VELDO_QUAVIR>";
    load (*p, shallow);
    EXPECT_FALSE (p->spikeOverride);

    // A deep tree handed over directly is refused too.
    juce::ValueTree root (IDs::VELDO_QUAVIR);
    root.setProperty (IDs::StressOverride, true, nullptr);
    auto leaf = root;
    for (int i = 0; i < 50; ++i)
    {
        juce::ValueTree child ("n");
        leaf.appendChild (child, nullptr);
        leaf = child;
    }
    p->loadStateTree (root);
    EXPECT_FALSE (p->stressOverride);
}

TEST (State, unknownChildrenAreKeptInLaterChunks)
{
    ProcessorWithFake p;
    load (*p, "<VELDO_QUAVIR><EXTRA keep=\"yes\"/></VELDO_QUAVIR>");
    p->randomize();
    const auto t = treeOf (chunkOf (*p));
    EXPECT_EQ (t.getChildWithName ("EXTRA")["keep"].toString(), "yes");
}

TEST (State, loadingInstallsACopyOfTheCallersTree)
{
    ProcessorWithFake p;
    auto tree = p->buildStateTree();
    tree.setProperty (IDs::SpikeOverride, true, nullptr);
    p->loadStateTree (tree);
    EXPECT_TRUE (p->spikeOverride);

    tree.setProperty ("later", 1, nullptr);
    tree.getChildWithName (IDs::modelIndex).setProperty (IDs::value, 3, nullptr);
    const auto saved = p->buildStateTree();
    EXPECT_FALSE (saved.hasProperty ("later"));
    EXPECT_EQ ((int) saved.getChildWithName (IDs::modelIndex)[IDs::value], 7);
    EXPECT_FALSE (p->apvts.state == tree);
}

TEST (State, listenersHearOfALoadOnTheMessageThread)
{
    ProcessorWithFake p;
    RecordingStateListener listener;
    p->addStateListener (&listener);

    load (*p, "<VELDO_QUAVIR StressOverride=\"1\"><modelIndex value=\"4\"/></VELDO_QUAVIR>");
    EXPECT_EQ (listener.calls, 1);
    EXPECT_TRUE (listener.stress);
    EXPECT_EQ (listener.model, 4);

    std::thread host ([&] { load (*p, "<VELDO_QUAVIR BleedOverride=\"1\"/>"); });
    host.join();
    EXPECT_EQ (listener.calls, 1);
    deliverMessages();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_TRUE (listener.bleed);
    EXPECT_FALSE (listener.stress);
    EXPECT_EQ (listener.model, -1);
    p->removeStateListener (&listener);
}

TEST (State, aPendingUpdateDiesWithTheProcessor)
{
    RecordingStateListener listener;
    {
        ProcessorWithFake p;
        p->addStateListener (&listener);
        std::thread host ([&] { load (*p, "<VELDO_QUAVIR/>"); });
        host.join();
    }
    deliverMessages();
    EXPECT_EQ (listener.calls, 0);
}

TEST (State, everyParameterIsSavedWithAValueEvenRightAfterAnEmptyState)
{
    ProcessorWithFake p;
    load (*p, "");
    const auto t = treeOf (chunkOf (*p));
    int params = 0;
    for (const auto& c : t)
        if (c.hasType ("PARAM"))
        {
            ++params;
            EXPECT_TRUE (c.hasProperty ("value")) << c["id"].toString();
            EXPECT_TRUE (std::isfinite ((double) c["value"])) << c["id"].toString();
        }
    EXPECT_EQ (params, 9);

    // ...so that saving what was loaded gives the same bytes back.
    const auto first = chunkOf (*p);
    p->setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (chunkOf (*p), first);
}

TEST (State, instructionsAreSkippedButADocumentLeftOpenAfterOneIsRefused)
{
    // The framework's parser never returned from this text: an open document.
    ProcessorWithFake p;
    p->spikeOverride = true;
    const Snapshot before (p);
    load (*p, "<VELDO_QUAVIR><?x version=\"1.0\"?>\r\n-");
    EXPECT_TRUE (Snapshot (p) == before);

    load (*p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELDO_QUAVIR SpikeOverride=\"0\"/>");
    EXPECT_FALSE (p->spikeOverride);
    load (*p, "<VELDO_QUAVIR SpikeOverride=\"1\"><?x version=\"1.0\"?>\r\n-</VELDO_QUAVIR>");
    EXPECT_TRUE (p->spikeOverride);
}

TEST (State, textThatIsNotWholeUtf8IsRefused)
{
    ProcessorWithFake p;
    p->spikeOverride = true;
    const Snapshot before (p);
    const char broken[] = { '<', 'A', '>', '<', 'D', ' ', 'v', '=', '"', '1', '"', '?', (char) 0xc2, (char) 0xf2, (char) 0xf5, (char) 0xc9 };
    p->setStateInformation (broken, (int) sizeof (broken));
    EXPECT_TRUE (Snapshot (p) == before);
    EXPECT_FALSE (AudioPluginAudioProcessor::parseStateText (broken, sizeof (broken)).isValid());
}

TEST (State, hostileOrDamagedChunksAreRefusedWithTheStateAndItsHistoryUntouched)
{
    ProcessorWithFake p;
    p->spikeOverride = true;
    p->randomize();  // one step in the undo history
    ASSERT_TRUE (p->undoManager.canUndo());
    const Snapshot before (p);
    const auto chunkBefore = chunkOf (*p);

    const char* const hostile[] = {
        // The tree would allocate whatever size these declare.
        "<VELDO_QUAVIR SpikeOverride=\"0\" base64:x=\"-1.\"/>",
        "<VELDO_QUAVIR SpikeOverride=\"0\" base64:x=\"500000000.\"/>",
        "<VELDO_QUAVIR SpikeOverride=\"0\"><PARAM id=\"Fluid\" base64:value=\"200000000.\"/></VELDO_QUAVIR>",
        // Broken references: the framework's parser read past the end of the text.
        "<VELDO_QUAVIR>&#x",
        "<VELDO_QUAVIR SpikeOverride=\"0\">&#x41",
        // Applied with one value and saved with the other.
        "<VELDO_QUAVIR SpikeOverride=\"0\" BleedOverride=\"1\" BleedOverride=\"0\"/>",
        // Damaged: cut off, or its elements crossed.
        "<VELDO_QUAVIR SpikeOverride=\"0\"",
        "<VELDO_QUAVIR SpikeOverride=\"0\"><a><b></a></VELDO_QUAVIR>",
        // A state under another root: saved back under it, it would make a
        // preset that never loads.
        "<QUAVIR SpikeOverride=\"0\"><modelIndex value=\"3\"/></QUAVIR>",
        "<veldo_quavir SpikeOverride=\"0\"/>",
        "<PROPERTIES SpikeOverride=\"0\"/>",
    };

    for (const auto* text : hostile)
    {
        load (*p, text);
        EXPECT_TRUE (Snapshot (p) == before) << text;
        EXPECT_TRUE (p->undoManager.canUndo()) << text;
        EXPECT_EQ (chunkOf (*p), chunkBefore) << text;
        EXPECT_FALSE (AudioPluginAudioProcessor::parseStateText (text, std::strlen (text)).isValid()) << text;
    }

    // Whole references are ordinary text.
    load (*p, "<VELDO_QUAVIR SpikeOverride=\"0\" note=\"&#x41;&#66;\"/>");
    EXPECT_FALSE (p->spikeOverride);
    EXPECT_EQ (treeOf (chunkOf (*p))["note"].toString(), "AB");
}

TEST (State, aLoadGivesBackTheSavedMacrosOnAnyThreadWhileTheModelGoesOnDrivingTheSound)
{
    // The macros' parameters by list slot, all under switches that stay off.
    struct Macro { const char* id; int slot; float hostValue; };
    Macro macros[] = { { "Bleed", ControlList::bleedSlot, 0 }, { "Stress", ControlList::stressSlot, 0 },
                       { "Fluid", ControlList::fluidSlot, 0 },  { "Spike", ControlList::spikeSlot, 0 } };

    for (const bool fromHostThread : { false, true })
    {
        ProcessorWithFake p;
        p->prepareToPlay (48000.0, 64);
        p->setModel (7);
        p.param ("MatterX").setValueNotifyingHost (0.3f);
        const auto modelList = p.list();
        for (auto& m : macros)
        {
            // Well away from what the model gives.
            m.hostValue = modelList[(size_t) m.slot] < 0.5f ? 0.9f : 0.1f;
            p.param (m.id).setValueNotifyingHost (m.hostValue);
        }
        const auto chunk = chunkOf (*p);

        // Somewhere else entirely, then back through the chunk.
        p.param ("MatterX").setValueNotifyingHost (0.8f);
        p->setModel (3);
        if (fromHostThread)
        {
            std::thread host ([&] { p->setStateInformation (chunk.getData(), (int) chunk.getSize()); });
            host.join();
        }
        else
        {
            p->setStateInformation (chunk.getData(), (int) chunk.getSize());
        }

        const auto context = fromHostThread ? "loaded on a host thread" : "loaded on the message thread";
        // The parameters give back what was saved; the engine has the model's list, as before.
        for (const auto& m : macros)
            EXPECT_NEAR (p.param (m.id).getValue(), m.hostValue, 1.0e-6f) << m.id << ", " << context;
        EXPECT_EQ (p.list(), modelList) << context;
        const auto saved = treeOf (chunkOf (*p));
        for (const auto& child : saved)
            for (const auto& m : macros)
                if (child["id"].toString() == m.id)
                    EXPECT_NEAR ((float) p.param (m.id).convertTo0to1 ((float) child["value"]), m.hostValue, 1.0e-6f)
                        << m.id << " saved again, " << context;

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
        p->processBlock (buffer, midi);
        for (const auto& m : macros)
            EXPECT_NEAR (p.param (m.id).getValue(), modelList[(size_t) m.slot], 1.0e-6f) << m.id << ", " << context;
        EXPECT_EQ (p.list(), modelList) << context;
    }
}

// Whatever a load takes is saved as a text a load takes again, which loads to
// the same state and saves to the same bytes. What a document carries beside
// the state is kept while its save fits within the limits, and dropped when
// the writer would take it past one: a project saved after opening such a
// state reopens with it, not with the state before.
TEST (State, whatALoadTakesIsSavedAsATextALoadTakesThatSavesAgainUnchanged)
{
    ProcessorWithFake p;
    makeUnusual (p);
    const Snapshot unusual (p);
    const auto saved = chunkOf (*p).toString().toStdString();

    for (const auto& d : growingstates::documents (saved, AudioPluginAudioProcessor::maxStateBytes,
                                                   AudioPluginAudioProcessor::maxStateDepth, untrusted::maxAttributes))
    {
        SCOPED_TRACE (d.name);
        ASSERT_LE (d.text.size(), AudioPluginAudioProcessor::maxStateBytes);
        ASSERT_TRUE (loadTakes (d.text.data(), d.text.size()));

        p->setStateInformation (d.text.data(), (int) d.text.size());
        const Snapshot taken (p);
        EXPECT_TRUE (taken.params == unusual.params && taken.biases == unusual.biases && taken.model == unusual.model);

        const auto first = chunkOf (*p);
        EXPECT_LE (first.getSize(), AudioPluginAudioProcessor::maxStateBytes);
        ASSERT_TRUE (loadTakes (first.getData(), first.getSize()));
        EXPECT_EQ (first.toString().contains (d.marker), d.extrasKept);

        p->setStateInformation (first.getData(), (int) first.getSize());
        EXPECT_TRUE (Snapshot (p) == taken);
        EXPECT_TRUE (chunkOf (*p) == first);
    }
}

// What a save falls back on is what a fresh instance writes for the same
// values, and it stays far within the limit with every value at its longest.
TEST (State, theStatesOwnContentIsWhatAFreshInstanceWritesAndFitsAtItsLongest)
{
    const auto extraAttributes = growingstates::numberedAttributes (untrusted::maxAttributes);

    // The same state with and without extras that cannot be kept.
    ProcessorWithFake p;
    load (*p, "<VELDO_QUAVIR/>");
    const auto withoutExtras = chunkOf (*p);
    load (*p, "<VELDO_QUAVIR" + extraAttributes + "/>");
    EXPECT_EQ (chunkOf (*p).toString(), withoutExtras.toString());

    // A number near the smallest normal float prints with every digit and an
    // exponent, a bias's with its sign too; the three flags are as long either way.
    juce::String longest = "<VELDO_QUAVIR" + extraAttributes + ">";
    for (const char* id : { "Bend", "Bleed", "Fluid", "Instability", "MatterX", "MatterY", "Random", "Spike", "Stress" })
        longest << "<PARAM id=\"" << id << "\" value=\"1.175494350822288e-38\"/>";
    longest << "<RANDOM_BIASES>";
    for (int i = 0; i < ControlList::size; ++i)
        longest << "<RANDOM_BIAS index=\"" << i << "\" value=\"-1.175494350822288e-38\"/>";
    longest << "</RANDOM_BIASES><modelIndex value=\"15\"/></VELDO_QUAVIR>";
    load (*p, longest);
    ASSERT_EQ (p->currentModel.load(), 15);

    const auto own = chunkOf (*p);
    std::cout << "the state's own content at its longest: " << own.getSize() << " bytes" << std::endl;
    EXPECT_FALSE (own.toString().contains (" x0="));
    EXPECT_TRUE (own.toString().contains ("value=\"-1.175494350822288e-38\""));
    EXPECT_LT (own.getSize(), AudioPluginAudioProcessor::maxStateBytes / 16);
    EXPECT_TRUE (loadTakes (own.getData(), own.getSize()));
}
