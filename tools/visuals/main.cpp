// quavir-visuals: plays a phrase through the processor (the real engine and
// sound patch, in-process) for each model with its visual on screen, and
// writes one picture per model and a contact sheet of all sixteen.
#include "MessageLoop.h"
#include "core/ModelList.h"
#include "engine/Events.h"
#include "core/PluginProcessor.h"
#include "visualiser/OglRenderer.h"

#include <iostream>

void forgiveXErrors();

namespace
{
const char* const usage =
    "usage: quavir-visuals [OUTPUT-FOLDER] [--seconds S] [--model N] [--stats]\n"
    "  plays a phrase for each model (or model N, 1..16) for S seconds (default 3)\n"
    "  with its visual on screen and writes NN-Name.png per model and\n"
    "  contact-sheet.png into OUTPUT-FOLDER (default: visuals). --stats prints the\n"
    "  range of every outport value the visual received.\n";

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;  // 10 ms

struct Owner : OGL_RENDERER::Listener
{
    explicit Owner (AudioPluginAudioProcessor& p) : processor (p) {}
    float getOutputLevel() override { return processor.outputRms.load(); }
    AudioPluginAudioProcessor& processor;
};

// Keeps the range of each outport value, beside the renderer.
struct OutportStats : AudioPluginAudioProcessor::MessageListener
{
    void handleMessage (const ORV::MessageEvent& e) override
    {
        for (int i = 0; i < OGL_RENDERER::numOutports; ++i)
            if (e.tag == OGL_RENDERER::outportTags[i])
            {
                const auto v = (float) e.number;
                lo[i] = juce::jmin (lo[i], v);
                hi[i] = juce::jmax (hi[i], v);
                sum[i] += v;
                ++count[i];
            }
    }

    float lo[OGL_RENDERER::numOutports], hi[OGL_RENDERER::numOutports];
    double sum[OGL_RENDERER::numOutports] {};
    int count[OGL_RENDERER::numOutports] {};

    OutportStats()
    {
        std::fill (std::begin (lo), std::end (lo), 1.0e9f);
        std::fill (std::begin (hi), std::end (hi), -1.0e9f);
    }
};

// The phrase: a note every 0.6 s on a rising and falling line, the mod wheel
// swept up and down, the pad drawn along a slow loop.
struct Phrase
{
    static constexpr int notes[] = { 48, 55, 60, 64, 67, 72, 67, 62 };
    static constexpr double noteEvery = 0.6, noteLength = 0.45;

    void midiFor (double from, double to, juce::MidiBuffer& midi) const
    {
        for (int k = 0; k < 64; ++k)
        {
            const double on = 0.05 + k * noteEvery, off = on + noteLength;
            const int note = notes[k % 8];

            if (on >= from && on < to)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (70 + 12 * (k % 5))), 0);
            if (off >= from && off < to)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }

        const auto wheel = [] (double t) { return (int) std::lround (63.5 - 63.5 * std::cos (t * 1.7)); };
        if (wheel (from) != wheel (to))
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, wheel (to)), 0);
    }

    static juce::Point<float> pad (double t)
    {
        return { (float) (0.5 + 0.32 * std::sin (t * 1.1)), (float) (0.5 + 0.28 * std::sin (t * 1.9 + 0.6)) };
    }
};

juce::String fileNameFor (int index, const juce::String& name)
{
    return juce::String (index + 1).paddedLeft ('0', 2) + "-" + name + ".png";
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image contactSheet (const juce::Array<juce::Image>& pictures, const juce::StringArray& names)
{
    constexpr int columns = 4, cell = 288, caption = 30, gap = 12;
    const int rows = (pictures.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, gap + columns * (cell + gap), gap + rows * (cell + caption + gap), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff15171c));

    for (int i = 0; i < pictures.size(); ++i)
    {
        const int x = gap + (i % columns) * (cell + gap), y = gap + (i / columns) * (cell + caption + gap);
        g.drawImage (pictures[i], juce::Rectangle<float> ((float) x, (float) y, (float) cell, (float) cell),
                     juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colour (0xffe4e7ee));
        g.setFont (juce::Font (17.0f));
        g.drawText (juce::String (i + 1) + "  " + names[i], x, y + cell, cell, caption, juce::Justification::centred);
    }

    return sheet;
}
} // namespace

int main (int argc, char** argv)
{
    juce::File outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("visuals");
    double seconds = 3.0;
    int onlyModel = -1;
    bool stats = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jlimit (0.2, 60.0, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--model" && i + 1 < argc)
            onlyModel = juce::String (argv[++i]).getIntValue() - 1;
        else if (arg == "--stats")
            stats = true;
        else if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        else if (! arg.startsWith ("--"))
            outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
        {
            std::cerr << usage;
            return 2;
        }
    }

    forgiveXErrors();
    juce::ScopedJuceInitialiser_GUI juceRunning;
    outputFolder.createDirectory();

    AudioPluginAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    Owner owner (processor);
    OutportStats outportStats;
    processor.addMessageListener (&outportStats);

    juce::Component window;
    window.setOpaque (true);
    window.setSize (576, 575);
    auto renderer = std::make_unique<OGL_RENDERER> (processor, &owner);
    renderer->setBounds (0, 0, 576, 575);
    window.addAndMakeVisible (*renderer);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);

    auto* padX = processor.getParameterById (IDs::MatterX);
    auto* padY = processor.getParameterById (IDs::MatterY);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::Array<juce::Image> pictures;
    juce::StringArray names;
    int failures = 0;

    for (int model = 0; model < processor.models.size(); ++model)
    {
        if (onlyModel >= 0 && model != onlyModel)
            continue;

        const auto name = processor.models[model].name;
        processor.setModel (model);
        renderer->applyModelVisual (loadModelVisual (model));

        // Audio runs in step with the wall clock, so the visual sees the phrase as a player would.
        const Phrase phrase;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        double played = 0.0;

        while (played < seconds)
        {
            const double now = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

            while (played < juce::jmin (now, seconds))
            {
                const double next = played + blockSize / sampleRate;
                juce::MidiBuffer midi;
                phrase.midiFor (played, next, midi);
                const auto p = Phrase::pad (played);
                padX->setValueNotifyingHost (p.x);
                padY->setValueNotifyingHost (p.y);
                processor.processBlock (audio, midi);
                played = next;
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (4);
        }

        auto got = std::make_shared<juce::Image>();
        auto done = std::make_shared<std::atomic<bool>> (false);
        renderer->captureNextFrame ([got, done] (juce::Image image) { *got = image; done->store (true); });

        quavirhost::runMessageLoopUntil ([done] { return done->load(); });

        // Silence between models: every note off, the engine run dry.
        juce::MidiBuffer allOff;
        allOff.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor.processBlock (audio, allOff);

        if (! got->isValid())
        {
            std::cerr << "no frame for model " << model + 1 << " " << name << " within "
                      << quavirhost::waitDeadlineMs / 1000 << " s\n";
            ++failures;
            continue;
        }

        const auto file = outputFolder.getChildFile (fileNameFor (model, name));
        if (! writePng (*got, file))
            ++failures;

        pictures.add (*got);
        names.add (name);
        std::cout << file.getFullPathName() << "\n";

        if (stats)
        {
            const char* outportNames[] = { "hfRms", "lfRms", "feedbackA", "feedbackB", "note", "velocity", "modWheel" };
            for (int i = 0; i < OGL_RENDERER::numOutports; ++i)
                std::cout << "  " << outportNames[i] << " " << outportStats.lo[i] << " .. " << outportStats.hi[i]
                          << " mean " << (outportStats.count[i] > 0 ? outportStats.sum[i] / outportStats.count[i] : 0.0) << "\n";
            std::cout << "  rms now " << processor.outputRms.load() << "\n";
            outportStats = OutportStats();
        }
    }

    processor.removeMessageListener (&outportStats);
    renderer.reset();
    window.removeFromDesktop();

    if (onlyModel < 0 && ! pictures.isEmpty())
    {
        const auto sheet = outputFolder.getChildFile ("contact-sheet.png");
        if (! writePng (contactSheet (pictures, names), sheet))
            ++failures;
        std::cout << sheet.getFullPathName() << "\n";
    }

    return failures == 0 ? 0 : 1;
}
