// Renders a fixed script through the engine and the patch and prints one hash
// of every output sample and every reported list value, per sample rate and
// block size. Two builds that print the same hashes produce the same sound bit
// for bit: run it before and after a change to the signal path.
//
// With --library-maths the C library's atan and exp replace the vectorised
// ones (patch/graph/BlockMaths.h): those hashes stay those of the render before
// the vectorised functions came in, which proves that everything else is
// unchanged bit for bit.
//
// The script: a note every 250 ms with changing velocities, note-offs, the mod
// wheel and pitch bend, an "allParams" list with new values every second,
// parameter moves through the engine, and a re-preparation half way.
#include "engine/CoreObject.h"
#include "engine/Tag.h"
#include "patch/graph/BlockMaths.h"
#include "patch/shell/orvpatch.h"
#include "tests/support/FlushDenormals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>


namespace
{
struct Fnv
{
    std::uint64_t h = 1469598103934665603ull;
    void add (const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    void add (double v) { add (&v, sizeof v); }
};

struct HashingHandler : ORV::EventHandler
{
    void notifyEventsPending() override {}
    void onMessageEvent (const ORV::MessageEvent& e) override
    {
        ++messages;
        messageHash.add (&e.tag, sizeof e.tag);
        messageHash.add (&e.objectId, sizeof e.objectId);
        messageHash.add (e.number);
        if (e.list != nullptr)
            for (double v : *e.list)
                messageHash.add (v);
    }
    void onParameterEvent (const ORV::ParameterEvent& e) override
    {
        messageHash.add (&e.index, sizeof e.index);
        messageHash.add (e.value);
    }
    Fnv messageHash;
    long messages = 0;
};

std::unique_ptr<ORV::list> allParams (int variant)
{
    auto values = std::make_unique<ORV::list>();
    for (int i = 0; i < 186; ++i)
        values->append (static_cast<double> ((i * 37 + variant * 53) % 100) / 100.0);
    return values;
}

void render (double rate, int blockSize, double seconds)
{
    HashingHandler handler;
    ORV::CoreObject core (&handler);
    core.installPatcher (ORV::PatcherPtr (new ORV::orvpatch()));
    core.prepareToProcess (rate, blockSize);
    core.postListMessage (ORV::TAG ("allParams"), allParams (0), core.getCurrentTime());

    std::vector<double> left (static_cast<std::size_t> (blockSize)), right (static_cast<std::size_t> (blockSize));
    double* outputs[2] = { left.data(), right.data() };
    ORV::MidiEventList midi;
    auto addMidi = [&] (std::uint8_t s, std::uint8_t a, std::uint8_t b) {
        ORV::MidiEvent e;
        e.time = core.getCurrentTime();
        e.length = 3;
        e.data[0] = s;
        e.data[1] = a;
        e.data[2] = b;
        midi.push_back (e);
    };

    const int notes[] = { 48, 60, 55, 67, 72, 43, 64, 59 };
    const long total = static_cast<long> (seconds * rate);
    const long notePeriod = static_cast<long> (0.25 * rate);
    const ORV::ParameterIndex numParameters = core.getNumParameters();
    Fnv audio;
    long nextNote = 0, noteCount = 0;
    bool reprepared = false;
    for (long done = 0; done < total; done += blockSize)
    {
        if (! reprepared && done >= total / 2)
        {
            core.prepareToProcess (rate, blockSize);
            reprepared = true;
        }
        if (done >= nextNote)
        {
            const int k = static_cast<int> (noteCount++);
            if (k > 0)
                addMidi (0x80, static_cast<std::uint8_t> (notes[(k - 1) % 8]), 0);
            addMidi (0x90, static_cast<std::uint8_t> (notes[k % 8]), static_cast<std::uint8_t> (30 + (k * 23) % 97));
            addMidi (0xB0, 1, static_cast<std::uint8_t> ((k * 19) % 128));
            addMidi (0xE0, 0, static_cast<std::uint8_t> ((k * 29) % 128));
            if (k % 4 == 0)
                core.postListMessage (ORV::TAG ("allParams"), allParams (k), core.getCurrentTime());
            if (numParameters > 0)
            {
                const auto index = static_cast<ORV::ParameterIndex> (k % numParameters);
                core.setNormalizedParameterValue (index, static_cast<double> ((k * 41) % 100) / 100.0,
                                                  core.getCurrentTime());
            }
            nextNote += notePeriod;
        }
        core.process (nullptr, 0, outputs, 2, blockSize, &midi);
        midi.clear();
        for (int i = 0; i < blockSize; ++i)
        {
            audio.add (left[static_cast<std::size_t> (i)]);
            audio.add (right[static_cast<std::size_t> (i)]);
        }
        if (auto* parameters = core.getParameterInterface())
            parameters->deliverPendingEvents();
    }
    std::printf ("%.0f Hz %4d: audio %016llx messages %016llx (%ld lists)\n", rate, blockSize,
                 static_cast<unsigned long long> (audio.h), static_cast<unsigned long long> (handler.messageHash.h),
                 handler.messages);
}
} // namespace

int main (int argc, char** argv)
{
    const quavir_test::ScopedFlushDenormals flush;
    double seconds = 8.0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--library-maths") == 0)
            ORV::useLibraryMaths (true);
        else
            seconds = std::atof (argv[i]);
    }
    for (double rate : { 44100.0, 48000.0 })
        for (int blockSize : { 64, 512 })
            render (rate, blockSize, seconds);
    return 0;
}
