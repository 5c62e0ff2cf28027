#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

// A host made of nothing but the VST3 interfaces, as a small DAW is: it loads
// the bundle's module, makes the component and its controller and connects
// them, runs blocks on an audio thread of its own with a transport that rolls
// or stands, and keeps its own view of every parameter. That view changes by
// the host's own writes, by the controller's edits (performEdit), each of
// which it records as an undo step, by reading every value back when the
// controller asks it to (restartComponent with kParamValuesChanged), and, in a
// host that takes them, by what each block reports in its output parameter
// changes, shown as the block ends. A host that passes none never learns what
// a plug-in reports only there. An edit goes back to the processor with the
// next block, as a host hands on an edit made in a plug-in's own window. The
// thread that makes it is the host's UI thread;
// every call into the host's component handler from any other thread is
// counted. A host may offer its run loop through its context: its timers then
// run on its UI thread, at each turn().
namespace bare
{
class Host
{
public:
    enum class RunLoop { none, offered };
    enum class Outputs { passedNone, shown };
    explicit Host (const juce::File& bundle, RunLoop runLoop = RunLoop::none, Outputs outputs = Outputs::passedNone);
    ~Host();

    // Empty when the plug-in loaded and runs; otherwise why not.
    const juce::String& error() const noexcept { return loadError; }

    // Blocks on the host's audio thread from now on (or only so many), the
    // transport rolling or not, paced like real time; stopAudio waits for the
    // last to end.
    void startAudio (bool transportRolls, int maxBlocks = -1);
    // So many blocks on the audio thread, returning once the last has ended.
    void runBlocks (bool transportRolls, int count);
    void stopAudio();
    // Blocks run since the audio started.
    int blocksRun() const noexcept { return blocks.load(); }
    // Called on the audio thread after each block has ended, and its report
    // is shown, with the count of blocks run; set before the audio starts.
    void onEachBlock (std::function<void (int)> hook) { blockHook = std::move (hook); }

    // Parameters by their title, as a host lists them.
    bool has (const juce::String& title) const { return ids.count (title) != 0; }

    // The host writes these at once, as one move of its UI: the controller
    // hears each, and the processor gets them all in the same next block.
    void write (const std::vector<std::pair<juce::String, double>>& values);

    // Automation played back: the values reach the processor in the next
    // block alone, as a host hands on its automation lanes.
    void automate (const std::vector<std::pair<juce::String, double>>& values);

    // Values the host's processor had with a block, handed on to the
    // controller later, on the UI thread, as a host does when something next
    // reads them.
    void writeToControllerAlone (const std::vector<std::pair<juce::String, double>>& values);

    // One turn of the host's UI loop, on its UI thread: the run loop's timers
    // that are due, when it offers one.
    void turn();

    // Calls into the component handler made on another thread than the
    // host's UI thread; all edits (undo steps); requests to read values back.
    int callsOffTheUiThread() const noexcept { return offThread.load(); }
    int allEdits() const;
    int readBacks() const noexcept { return restarts.load(); }

    // What the host shows for the parameter.
    double read (const juce::String& title) const;

    // The component's state as the host saves it, and the same handed to both
    // halves as a host loads it (the component, then the controller), after
    // which the host reads every value back from the controller.
    juce::MemoryBlock saveState();
    void loadState (const juce::MemoryBlock& state);

    struct Plugin;

private:
    void edited (unsigned int id, double value);
    void restarted (int flags);
    void readBackAll();

    juce::String loadError;
    std::unique_ptr<Plugin> plugin;
    std::map<juce::String, unsigned int> ids;

    juce::CriticalSection lock;
    std::map<unsigned int, double> view;
    std::map<unsigned int, int> edits;
    std::vector<std::pair<unsigned int, double>> pending;

    const bool takesOutputs;
    std::function<void (int)> blockHook;
    std::thread audio;
    std::atomic<bool> stopping { false };
    std::atomic<int> blocks { 0 };
    std::atomic<int> offThread { 0 }, restarts { 0 };
};
} // namespace bare
