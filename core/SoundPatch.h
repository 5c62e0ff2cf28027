#pragma once

#include "engine/PatcherFwd.h"

// The one place that decides which patch the engine runs: the QUAVIR sound patch.
ORV::PatcherPtr createSoundPatch();
