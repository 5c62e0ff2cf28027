#pragma once
// The call to the width chosen for this machine, for functions compiled once
// per SIMD width (HWY_EXPORT). Highway's own dispatch asks its library for the
// chosen width on every call; this reads the same record through a reference
// taken once, so a step's dispatch is a load and an indirect jump rather than
// a call out of the module with its arguments saved around it. Forcing a width
// (as the tests do) changes that same record, so it takes effect here too.
#include <hwy/highway.h>

namespace ORV
{
inline hwy::ChosenTarget& chosenTarget = hwy::GetChosenTarget();
} // namespace ORV

#define ORV_DISPATCH(FUNC_NAME) (*(HWY_DISPATCH_TABLE (FUNC_NAME)[::ORV::chosenTarget.GetIndex()]))
