// quavir-host: loads a .vst3 as a host does and drives it from the command line.
#include "EditorSession.h"
#include "PluginHost.h"

#include "core/UntrustedInput.h"

#include <iostream>

namespace
{
const char* usage =
    "usage: quavir-host PLUGIN.vst3 [options]\n"
    "  --info                 print the description and the parameters (default when nothing else is asked)\n"
    "  --set NAME=VALUE       set a parameter by name, VALUE a number in its own units and range, or On/Off\n"
    "                         for a switch (repeatable); anything else is refused\n"
    "  --load-state FILE      restore a state chunk before rendering; one the plug-in refuses is an error\n"
    "  --model N              select model N (1..16) with the random biases cleared (after --load-state)\n"
    "  --save-state FILE      save the state chunk (after --set and --load-state)\n"
    "  --midi FILE.mid        render this MIDI file (otherwise a built-in phrase)\n"
    "  --render FILE.wav      render to this WAV file\n"
    "  --rate HZ              sample rate (default 48000)\n"
    "  --block N              block size (default 512)\n"
    "  --tail SECONDS         time rendered after the last event (default 1)\n"
    "  --mono                 use a mono output bus\n"
    "  --editor-shot FILE.png open the editor in a window, play the phrase (or --midi) for a moment and\n"
    "                         write what the window shows (needs a display; under xvfb-run in tests)\n"
    "  --shot-seconds S       how long to play before the picture (default 1.5)\n";

int fail (const juce::String& message)
{
    std::cerr << "quavir-host: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty() || args.contains ("--help") || args.contains ("-h"))
    {
        std::cout << usage;
        return args.isEmpty() ? 1 : 0;
    }

    juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::StringArray sets;
    juce::File loadState, saveState, midiFile, wavFile, editorShot;
    double rate = 48000.0, tail = 1.0, shotSeconds = 1.5;
    int block = 512, model = 0;
    bool info = false, mono = false;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto next = [&] () -> juce::String {
            if (i + 1 >= args.size())
                return {};
            return args[++i];
        };
        auto file = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (next()); };

        if (a == "--info")             info = true;
        else if (a == "--mono")        mono = true;
        else if (a == "--set")         sets.add (next());
        else if (a == "--load-state")  loadState = file();
        else if (a == "--save-state")  saveState = file();
        else if (a == "--model")       model = next().getIntValue();
        else if (a == "--midi")        midiFile = file();
        else if (a == "--render")      wavFile = file();
        else if (a == "--rate")        rate = next().getDoubleValue();
        else if (a == "--block")       block = next().getIntValue();
        else if (a == "--tail")        tail = next().getDoubleValue();
        else if (a == "--editor-shot") editorShot = file();
        else if (a == "--shot-seconds") shotSeconds = next().getDoubleValue();
        else                           return fail ("unknown option " + a + "\n" + usage);
    }

    if (rate <= 0 || block <= 0)
        return fail ("--rate and --block must be positive");
    if (args.contains ("--model") && (model < 1 || model > 16))
        return fail ("--model takes a number from 1 to 16");

    juce::String error;
    auto plugin = quavirhost::loadVst3 (bundle, rate, block, error);
    if (plugin.instance == nullptr)
        return fail (error);

    auto& instance = *plugin.instance;

    if (mono)
    {
        auto layout = instance.getBusesLayout();
        if (layout.outputBuses.isEmpty())
            return fail ("the plug-in has no output bus");
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        if (! instance.setBusesLayout (layout))
            return fail ("the plug-in refuses a mono output");
    }

    if (loadState != juce::File())
    {
        juce::MemoryBlock state;
        if (const auto read = untrusted::readFile (loadState, quavirhost::maxStateFileBytes, state); read.failed())
            return fail ("cannot read " + read.getErrorMessage());
        if (! quavirhost::restoreStateChecked (instance, state, error))
            return fail ("cannot load the state in " + loadState.getFullPathName() + ": " + error);
    }

    if (model != 0 && ! quavirhost::selectModel (instance, model - 1))
        return fail ("cannot select a model: the state chunk does not have the expected layout");

    for (const auto& s : sets)
    {
        const auto name = s.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = s.fromFirstOccurrenceOf ("=", false, false).trim();
        if (! s.contains ("="))
            return fail ("cannot set \"" + s + "\": expected NAME=VALUE");
        if (! quavirhost::setParameterByName (instance, name, value, error))
            return fail ("cannot set " + name + ": " + error);
    }

    if (saveState != juce::File())
    {
        const auto state = quavirhost::saveState (instance);
        if (! saveState.replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write " + saveState.getFullPathName());
        std::cout << "state: " << state.getSize() << " bytes to " << saveState.getFullPathName() << std::endl;
    }

    if (info || (wavFile == juce::File() && saveState == juce::File() && editorShot == juce::File()))
        std::cout << quavirhost::describe (plugin);

    if (wavFile != juce::File())
    {
        juce::MidiMessageSequence sequence;
        if (midiFile != juce::File())
        {
            sequence = quavirhost::readMidiFile (midiFile, error);
            if (error.isNotEmpty())
                return fail (error);
        }
        else
        {
            sequence = quavirhost::builtInPhrase();
        }

        quavirhost::RenderResult result;
        if (! quavirhost::render (instance, sequence, rate, block, tail, wavFile, result, error))
            return fail (error);

        std::cout << "rendered " << result.frames << " frames at " << rate << " Hz in blocks of " << block
                  << " to " << wavFile.getFullPathName() << " (peak " << result.peak << ")" << std::endl;
    }

    if (editorShot != juce::File())
    {
        juce::MidiMessageSequence sequence = quavirhost::builtInPhrase();
        if (midiFile != juce::File())
            sequence = quavirhost::readMidiFile (midiFile, error);
        if (error.isNotEmpty())
            return fail (error);
        if (! (shotSeconds >= 0.0 && shotSeconds <= 60.0))
            return fail ("--shot-seconds takes a number of seconds from 0 to 60");
        if (! quavirhost::writeEditorShot (instance, sequence, rate, block, shotSeconds, editorShot, error))
            return fail (error);
        std::cout << "editor picture: " << editorShot.getFullPathName() << std::endl;
    }

    return 0;
}
