#include "core/SoundPatch.h"

#include "patch/shell/orvpatch.h"

ORV::PatcherPtr createSoundPatch()
{
    return ORV::PatcherPtr (new ORV::orvpatch());
}
