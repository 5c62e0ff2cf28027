#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ControlList.h"
#include "core/Identifiers.h"
#include "core/ModelList.h"
#include "core/SoundEngine.h"
#include "core/UntrustedInput.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A listener list that the audio thread walks while the message thread adds and
// removes entries. The audio side takes no lock and allocates nothing; remove()
// returns only once no call to the removed listener can still be running, so
// the caller may destroy it right after (so the caller must not hold a lock that
// the listener's callback takes while removing it).
template <typename ListenerType, int capacity = 16>
class RealtimeListenerList
{
public:
    // Message thread. Adding one already present changes nothing; a full list refuses.
    bool add (ListenerType* l)
    {
        if (l == nullptr)
            return false;

        for (auto& s : slots)
            if (s.load() == l)
                return true;

        for (auto& s : slots)
        {
            ListenerType* expected = nullptr;
            if (s.compare_exchange_strong (expected, l))
                return true;
        }

        return false;
    }

    // Message thread.
    void remove (ListenerType* l)
    {
        for (auto& s : slots)
        {
            ListenerType* expected = l;
            s.compare_exchange_strong (expected, nullptr);
        }

        while (activeCalls.load() != 0)
            std::this_thread::yield();
    }

    bool contains (ListenerType* l) const
    {
        for (auto& s : slots)
            if (s.load() == l)
                return true;
        return false;
    }

    // Any thread, the audio thread included.
    template <typename Callback>
    void call (Callback&& callback)
    {
        activeCalls.fetch_add (1);

        for (auto& s : slots)
            if (auto* l = s.load())
                callback (*l);

        activeCalls.fetch_sub (1);
    }

private:
    std::array<std::atomic<ListenerType*>, capacity> slots {};
    std::atomic<int> activeCalls { 0 };
};

// The latest "allParams" list, published so that a reader on any thread (the
// visualiser's render thread) always copies one whole list. Writers are
// serialised by the processor; readers never block them.
class PublishedList
{
public:
    static constexpr int size = ControlList::size;

    // Writers only (serialised by the caller).
    void publish (const float* values, int n) noexcept;
    void publishSlot (int index, float value) noexcept;

    // Any thread: copies min(size, capacity) values of one whole list; returns the count.
    int copyTo (float* dest, int capacity) const noexcept;
    juce::Array<float> get() const;

private:
    std::array<std::atomic<float>, size> values {};
    std::atomic<juce::uint32> sequence { 0 };
};

class AudioPluginAudioProcessor;

// What the plug-in keeps beside each processor for its editors (the window
// manager that outlives them, the editor factory). The processor owns it but
// never looks into it, so core builds and tests without any GUI code.
struct EditorHome
{
    virtual ~EditorHome() = default;
    virtual juce::AudioProcessorEditor* createEditor (AudioPluginAudioProcessor&) = 0;
};

//==============================================================================
class AudioPluginAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorParameter::Listener,
                                  public juce::AsyncUpdater,
                                  private SoundEngine::Handler
{
public:
    using EngineFactory = std::function<std::unique_ptr<SoundEngine> (SoundEngine::Handler&)>;

    // The engine factory is a seam for tests; by default the real engine with the sound patch.
    explicit AudioPluginAudioProcessor (EngineFactory engineFactory = {});
    ~AudioPluginAudioProcessor() override;

    //==============================================================================
    // Receives every message that the sound patch sends out of an outport. Message thread.
    struct MessageListener
    {
        virtual ~MessageListener() = default;
        virtual void handleMessage (const ORV::MessageEvent&) = 0;
    };

    // Receives every incoming note-on with a non-zero velocity, on the audio
    // thread inside the block processing: it must return at once, without
    // locking or allocating.
    struct NoteOnListener
    {
        virtual ~NoteOnListener() = default;
        virtual void handleNoteOn (const juce::MidiMessage&) = 0;
    };

    // Told on the message thread, after a state was applied on whichever thread,
    // which override flags the state set and which model it selected (-1: none).
    struct StateListener
    {
        virtual ~StateListener() = default;
        virtual void stateLoaded (bool stressOverride, bool spikeOverride, bool bleedOverride, int modelIndex) = 0;
    };

    // Told on the message thread after each randomise step that ran: a press
    // from the user or from a host. An undo or redo that brings a step back, or
    // a state that carries a saved press, runs none and tells nobody.
    struct RandomizeListener
    {
        virtual ~RandomizeListener() = default;
        virtual void randomized() = 0;
    };

    void addMessageListener (MessageListener* l)       { messageListeners.add (l); }
    void removeMessageListener (MessageListener* l)    { messageListeners.remove (l); }
    bool addNoteOnListener (NoteOnListener* l)         { return noteOnListeners.add (l); }
    void removeNoteOnListener (NoteOnListener* l)      { noteOnListeners.remove (l); }
    void addStateListener (StateListener* l)           { stateListeners.add (l); }
    void removeStateListener (StateListener* l)        { stateListeners.remove (l); }
    void addRandomizeListener (RandomizeListener* l)   { randomizeListeners.add (l); }
    void removeRandomizeListener (RandomizeListener* l) { randomizeListeners.remove (l); }

    //==============================================================================
    const juce::String getName() const override { return "QUAVIR"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    //==============================================================================
    // The list. Safe from any thread; the audio thread waits at most for one
    // computation running elsewhere.
    void updateAllParams();

    // One undoable randomise step. On the message thread it runs at once; from
    // any other thread (host automation of "Random") it is handed to the
    // message thread, so that the undo manager only ever changes there.
    void randomize();

    // Undo and redo of the randomise steps and recorded parameter changes.
    // Message thread; use these rather than the undo manager directly.
    bool undo();
    bool redo();

    // Makes model index (0..15) current: loads its network, clears the biases and
    // recomputes. Any other index is ignored. Any thread.
    void setModel (int index);

    // The editor's macro controls write their slot of the list (182 Bleed,
    // 183 Stress, 184 Fluid, 185 Spike) without posting it. Other slots, and
    // values that are not finite, are ignored; the value is clamped to 0..1.
    void setMacroSlot (int slot, float normalisedValue);

    // A copy of the current biases (any thread).
    juce::Array<float> getRandomBiases() const;

    // What the audio thread refused, folded together or handed over since the
    // processor was made (any thread): for analysis and tests.
    struct RealtimeCounters : SoundEngine::RealtimeCounters
    {
        std::uint64_t midiThinned = 0;      // controller-like events replaced by a later one of their kind
        std::uint64_t midiDropped = 0;      // events with no room in a block's MIDI list
        std::uint64_t noteOnsHandedOver = 0; // note-on recomputations run by the thread that held the list
    };
    RealtimeCounters getRealtimeCounters() const;

    //==============================================================================
    // The whole persistent state as a tree, and applying one. Any thread.
    // The tree saved is never one whose text a load would refuse: it holds what
    // an earlier state carried beside the state itself only while its text fits
    // within the limits; past them, the state's own content alone, as a fresh
    // instance writes it.
    juce::ValueTree buildStateTree();
    void loadStateTree (const juce::ValueTree& tree);

    // That tree's text, as a chunk or a preset file holds it.
    juce::String buildStateText();

    // A tree as the text of a chunk (declaration, CR LF, lines wrapped at 60);
    // empty for an invalid tree.
    static juce::String textOf (const juce::ValueTree& state);

    // Untrusted state text (a chunk or a preset file) read as a load reads it:
    // through the guard every outside document passes (core/UntrustedInput.h),
    // and refused too when nested deeper than a state may be or held under a
    // root other than the one every state of this plug-in has.
    static untrusted::XmlTree readStateText (const void* utf8, size_t numBytes);

    // The same, as a tree: an invalid one when refused or when it does not parse.
    static juce::ValueTree parseStateText (const char* utf8, size_t numBytes);
    static constexpr size_t maxStateBytes = 1024 * 1024;
    static constexpr int maxStateDepth = 8;
    // A state names eleven elements and attributes.
    static constexpr int maxStateNames = untrusted::maxDistinctNames;
    static constexpr untrusted::XmlLimits stateLimits { maxStateBytes, maxStateDepth, maxStateNames };

    //==============================================================================
    SoundEngine* getSoundEngine() const noexcept { return orvObject.get(); }

    // Installed once, where the plug-in is assembled; without one the editor is
    // JUCE's generic list of parameters. Message thread.
    void setEditorHome (std::unique_ptr<EditorHome> home) { editorHome = std::move (home); }
    EditorHome* getEditorHome() const noexcept { return editorHome.get(); }

    juce::RangedAudioParameter* getParameterById (const juce::Identifier& id) const;

    // The undo manager comes first: the parameter state that uses it is built after it.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> outputRms { 0.0f };
    juce::Value randomAmount { juce::var (1.0) };  // message thread
    std::atomic<bool> stressOverride { false }, spikeOverride { false }, bleedOverride { false };

    // The "allParams" list as last computed; copy it with finalParams.copyTo.
    PublishedList finalParams;

    const ModelList models;
    std::atomic<int> currentModel { 0 };

private:
    class RandomizeVector;

    void eventsPending() override;
    void messageReceived (const ORV::MessageEvent&) override;
    void handleAsyncUpdate() override;

    // Asks for handleAsyncUpdate on the message thread. From any other thread
    // (the audio thread above all) it only raises a flag that a timer on the
    // message thread polls: posting a message there takes a lock and may
    // allocate as the framework's message queue grows.
    void requestMessageThreadWork();

    // Under computeLock: network, biases, jitter, reflection, macro slots, publish, post.
    // With macroParametersFollow false (the computations of a state load) the
    // list and the engine are what they always are, the model's values in the
    // slots of macros whose switch is off, but the macro parameters go on
    // showing the values the state saved, to the host and in the next chunk,
    // until the next computation that drives them (a note-on, the pad, a model
    // switch, a randomise step) or the host sets them.
    void computeListLocked (float* macroValues, bool* macroFollowsModel, bool onAudioThread = false,
                            bool macroParametersFollow = true);
    void drawJitterLocked();

    // Off the message thread (the audio thread on a note-on, a host's thread
    // automating the pad) a computation only tries the lock: when another thread
    // holds it (a randomise step, a state load, a model switch), the computation
    // is owed and run by that thread as it lets go, or by the audio thread at the
    // start of its next block, whichever comes first. A note's list then reaches
    // the patch one block later; the audio thread never waits.
    enum : int { owesNoteOn = 1, owesRecompute = 2, owesRecomputeKeepingMacros = 4 };
    void recomputeOrOwe (int what, bool onAudioThread);
    // False when work was owed and the lock was held by another thread.
    bool runOwed (bool onAudioThread);

    // Takes computeLock on the message thread, which may wait for it, and runs
    // an owed computation before returning.
    struct ComputeScope
    {
        explicit ComputeScope (AudioPluginAudioProcessor& p) : owner (p) { owner.computeLock.enter(); }
        ~ComputeScope()
        {
            owner.computeLock.exit();
            owner.runOwed (false);
        }
        AudioPluginAudioProcessor& owner;
    };

    // The block's MIDI list has room for this many events (made when
    // constructing). Once it is half full, a controller, pitch-bend, pressure or
    // program event replaces the last event of the same kind (the same status
    // byte, and for a control change the same controller number) when no
    // note-on or note-off lies between them: its newest value stands, in order
    // with the notes. When the list is full, another such event is dropped, and
    // a note-on or note-off takes the place of the earliest other event; a note
    // is dropped only when the list holds nothing but notes. Each is counted.
    static constexpr int midiRoom = SoundEngine::maxMidiEventsPerBlock;
    void addBlockMidiEvent (const EngineMidiEvent& event);
    void notifyMacroParameters (const float* macroValues, const bool* macroFollowsModel);

    // A value the plug-in sets on its own (a macro following the model, the
    // step a switch or a stepped parameter keeps in place of a write) goes out
    // to the parameter's listeners, the host's wrapper among them, on the
    // thread that made it. The wrapper calls the host on the host's UI thread
    // alone: inside the host's call when it was made there, otherwise at the
    // next turn of the host's UI thread it gets; either way the next block
    // reports it too, for a host that shows a block's reports. The host is
    // owed it once more when it next takes the state, inside that call, after
    // it has handed over its writes: every parameter the plug-in moved or
    // snapped, and every macro the host wrote (a host may hand a block's report
    // back to the controller, later, as a write it never shows). A state never
    // holds a value the host does not. Marked without locking or allocating.
    // A state load makes what is owed needless: a host reads every value back
    // after a load. None goes out while one is under way.
    void oweHostAnnouncement (int parameterIndex) noexcept;
    void forgetOwedAnnouncements() noexcept;
    void announceOwedValues();
    // A host may hand a value it was told back to the processor, with a later
    // block or as a write of its own. When the model has moved the macro on
    // meanwhile (the pad moved again, a note came), that is an echo of a value
    // the macro has left, which would put it back where it was, to the host,
    // the state and the sound. A write of a macro that follows the model is
    // such an echo when it is the value last told the host (at once, or as the
    // last block ended), at the precision a host keeps, and not the one the
    // model last gave: the model's value stands.
    bool echoesAValueLeftBehind (const juce::AudioProcessorParameter& macro, float written) const noexcept;
    static thread_local bool notifyingOwnChanges;
    static thread_local bool announcingOwedValues;
    // True on the message thread and on a thread holding its loop (a VST3 host
    // writing from its UI thread): such a thread may wait for the computation's
    // lock and runs what the message thread runs. What it changes reaches the
    // host within the call when it is the host's own thread.
    static bool actsAsMessageThread() noexcept;

    // Posts a list to the engine's inport with this tag, delivered at the start of the next block.
    void sendListToInport (std::uint32_t tag, const float* values, int numValues);
    void updateAllParams (bool drawJitter, bool macroParametersFollow);
    void selectModel (int index, bool macroParametersFollow);
    // False when no step ran: inside an undo or redo, or, when it may not wait
    // for the undo lock, while another thread (a state load) holds it; the step
    // is then handed to the message thread's next turn.
    bool performRandomizeStep (bool waitForTheUndoLock = true);
    // A step as a press makes it, then the randomise listeners. Message thread.
    void randomizeAndTell (bool waitForTheUndoLock = true);
    void handRandomizeStepToMessageThread();
    void setBiases (const juce::Array<float>& biases);
    void sendStateToListeners (bool stress, bool spike, bool bleed, int model);

    struct SavedState
    {
        juce::ValueTree tree;
        juce::String text;
    };
    SavedState buildSavedState();

    // buildStateTree, starting from a copy of the parameter state's tree, or,
    // with ownContentOnly, from an empty one: then the tree holds nothing but
    // what the state is made of, in the order and form of a fresh instance's.
    juce::ValueTree buildStateTree (bool ownContentOnly);

    // The processor whose state this thread is applying, if any: the pad changes
    // that a load makes come back through parameterValueChanged on this thread.
    static thread_local const AudioPluginAudioProcessor* stateLoadOnThisThread;

    std::unique_ptr<SoundEngine> orvObject;
    std::unique_ptr<EditorHome> editorHome;

    // Guards the list computation's inputs and stages below. Held only for one
    // computation, which neither allocates nor blocks.
    mutable juce::SpinLock computeLock;
    const MappingNetwork* network = nullptr;
    juce::Random random;
    juce::Array<float> networkOutput, randomBiases, noteJitter, biasedOutput, listScratch;

    // What biasedOutput was made from: the network, the pad position and the biases.
    struct BiasedInputs
    {
        bool matches (const MappingNetwork* net, float x, float y, const juce::Array<float>& currentBiases) const noexcept;
        void remember (const MappingNetwork* net, float x, float y, const juce::Array<float>& currentBiases) noexcept;

        const MappingNetwork* network = nullptr; // none yet: nothing matches
        float padX = 0.0f, padY = 0.0f;
        juce::Array<float> biases;
    };
    BiasedInputs biasedFrom;

    // Serialises every change of the undo manager made here with the state loads.
    juce::CriticalSection undoLock;

    std::vector<EngineMidiEvent> midiEvents;
    size_t noteRunStart = 0; // the first event after the block's last note-on or note-off
    int preparedBlockSize = 0;
    std::atomic<int> owed { 0 };
    std::atomic<bool> inProcessBlock { false };
    std::atomic<bool> listOwedToAudioThread { false };
    std::atomic<std::uint64_t> midiThinned { 0 }, midiDropped { 0 }, noteOnsHandedOver { 0 };

    juce::ListenerList<MessageListener> messageListeners;
    RealtimeListenerList<NoteOnListener> noteOnListeners;
    juce::ListenerList<StateListener> stateListeners;
    juce::ListenerList<RandomizeListener> randomizeListeners;

    juce::RangedAudioParameter *matterX = nullptr, *matterY = nullptr, *instability = nullptr, *randomParam = nullptr;
    juce::RangedAudioParameter *stressParam = nullptr, *spikeParam = nullptr, *bleedParam = nullptr, *fluidParam = nullptr;

    // Work handed to the message thread.
    std::atomic<int> pendingRandomizeSteps { 0 };
    static constexpr int maxPendingRandomizeSteps = 8;
    std::atomic<bool> pendingStateNotification { false };
    std::atomic<int> pendingStateFlags { 0 }, pendingStateModel { -1 };
    std::atomic<bool> messageThreadWorkPending { false };

    // Indexed like getParameters(); made when constructing.
    std::unique_ptr<std::atomic<bool>[]> owedAnnouncements;
    std::atomic<int> loadsUnderWay { 0 };
    int numAnnounceable = 0;
    std::atomic<bool> anyAnnouncementOwed { false };
    // Also indexed like getParameters(): the value last told the host (at once,
    // on a thread acting for the message thread, or for a macro as the last
    // block ended), and for a macro the value the model last gave it (NaN: none).
    std::unique_ptr<std::atomic<float>[]> toldHost, modelGave;
    // Whether "Random" is On, as this listener last saw it: a step runs on the
    // turn from Off to On.
    std::atomic<bool> randomHeldOn { false };

    struct WorkPoller : juce::Timer
    {
        explicit WorkPoller (AudioPluginAudioProcessor& o) : owner (o) {}
        void timerCallback() override;
        AudioPluginAudioProcessor& owner;
    };
    WorkPoller workPoller { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
