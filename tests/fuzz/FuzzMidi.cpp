// MIDI byte streams into the sound patch: once as a host's MIDI buffer through
// the processor, once as raw engine events of any length and status, blocks of
// varying size in between.
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    auto& f = quavirfuzz::fixture();
    quavirfuzz::Input in { data, size };
    std::vector<EngineMidiEvent> raw;
    raw.reserve (64);

    while (! in.empty())
    {
        const auto control = in.byte();
        const int frames = 1 + in.byte();

        if ((control & 0x80) == 0)
        {
            // Up to eight messages of up to four raw bytes each through the host's MIDI buffer.
            for (int m = 0; m < (control & 7) && ! in.empty(); ++m)
            {
                std::uint8_t bytes[4] = { in.byte(), in.byte(), in.byte(), in.byte() };
                const int length = 1 + (bytes[3] & 3);
                f.midi.addEvent (bytes, length, (int) (bytes[3] >> 2) % frames);
            }
            f.render (frames);
        }
        else
        {
            // Raw engine events straight into the engine: any length 0..3, any bytes, any port.
            auto* engine = f.processor.getSoundEngine();
            raw.clear();
            for (int m = 0; m < (control & 15) && ! in.empty(); ++m)
            {
                EngineMidiEvent e;
                e.time = engine->getCurrentTime();
                const auto shape = in.byte();
                e.length = shape & 3;
                e.port = (shape >> 2) & 1;
                for (auto& b : e.data)
                    b = in.byte();
                raw.push_back (e);
            }
            auto& buffer = f.buffer;
            buffer.setSize (2, juce::jmin (frames, quavirfuzz::maxBlock), false, false, true);
            buffer.clear();
            engine->process (buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples(), raw);
            f.checkBuffer();
        }
    }

    f.render (quavirfuzz::maxBlock);
    f.checkStateRoundTrips();
    return 0;
}
