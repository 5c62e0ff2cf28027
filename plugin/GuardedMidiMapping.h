#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's answer to a VST3 host asking its edit controller which parameter
// a MIDI controller drives (IMidiMapping). JUCE's wrapper answers from a table of
// 16 channels by 130 controllers that it indexes with whatever the host passes,
// so a probe of controller 130, of a 17th channel or of a negative number reads
// outside the table. The processor hands the host this object instead (through
// the wrapper's VST3ClientExtensions hook): outside bus 0, channels 0..15 and
// controllers 0..129 it answers kResultFalse, and inside it gives exactly the
// wrapper's mapping.
namespace quavirvst3
{
// The interface query of the edit controller, for VST3ClientExtensions::queryIEditController:
// for IMidiMapping a new guarded mapping (referenced once, for the caller), for
// anything else nothing.
std::int32_t queryEditControllerInterface (const Steinberg::TUID iid, void** obj);
} // namespace quavirvst3
