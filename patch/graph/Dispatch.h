#pragma once
// The call to the width chosen for this machine, for functions compiled once
// per SIMD width (HWY_EXPORT). Highway's own dispatch asks its library for the
// chosen width on every call; this reads the same record through a pointer
// taken on the first call, so a step's dispatch is a load and an indirect jump
// rather than a call out of the module with its arguments saved around it.
// Forcing a width (as the tests do) changes that same record, so it takes
// effect here too.
#include <hwy/highway.h>

#include <atomic>
#include <cstddef>

namespace ORV
{
namespace detail
{
// Zero until the first dispatch, from whichever initialiser or thread makes it
// (the patch makes one while preparing, before any block).
inline std::atomic<hwy::ChosenTarget*> chosenTargetRecord { nullptr };

[[gnu::cold, gnu::noinline]] inline hwy::ChosenTarget* findChosenTarget()
{
    hwy::ChosenTarget* const record = &hwy::GetChosenTarget();
    chosenTargetRecord.store (record, std::memory_order_relaxed);
    return record;
}
} // namespace detail

inline size_t chosenTargetIndex()
{
    hwy::ChosenTarget* record = detail::chosenTargetRecord.load (std::memory_order_relaxed);
    if (__builtin_expect (record == nullptr, 0))
        record = detail::findChosenTarget();
    return record->GetIndex();
}
} // namespace ORV

#define ORV_DISPATCH(FUNC_NAME) (*(HWY_DISPATCH_TABLE (FUNC_NAME)[::ORV::chosenTargetIndex()]))
