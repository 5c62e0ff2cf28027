#pragma once
// Where the allocations a test counts came from: the stacks of the first few
// distinct call sites, with how often each allocated, kept in room made
// beforehand (recording must not allocate). Header only, for the one source
// file of a program that includes CountingAllocator.h; link with -rdynamic for
// readable frames.
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <string>

namespace allocationstacks
{
inline thread_local bool recording = false;

struct StackRecord
{
    std::array<void*, 40> frames {};
    int depth = 0;
    long count = 0;
};

inline std::array<StackRecord, 8> stacks;
inline std::atomic<int> stacksKept { 0 };
inline std::atomic<long> allocations { 0 };

inline bool sameSite (const StackRecord& a, void* const* frames, int depth)
{
    // The allocator's own frames differ by the path into it; the caller's decide.
    for (int f = 2; f < std::min ({ 8, a.depth, depth }); ++f)
        if (a.frames[(size_t) f] != frames[f])
            return false;
    return true;
}

// Counts one allocation and keeps its stack when its call site is new.
__attribute__ ((noinline)) inline void record()
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (recording)
        return;

    recording = true;
    void* frames[40];
    const int depth = backtrace (frames, 40);
    const int kept = stacksKept.load();
    bool found = false;
    for (int s = 0; s < kept && ! found; ++s)
        if (sameSite (stacks[(size_t) s], frames, depth))
        {
            ++stacks[(size_t) s].count;
            found = true;
        }
    if (! found && kept < (int) stacks.size())
    {
        auto& r = stacks[(size_t) kept];
        std::copy (frames, frames + depth, r.frames.begin());
        r.depth = depth;
        r.count = 1;
        stacksKept.store (kept + 1);
    }
    recording = false;
}

inline void reset()
{
    allocations = 0;
    stacksKept = 0;
}

// The recorded stacks as text, for a failure message (off the counted threads).
inline std::string describe()
{
    std::string text;
    for (int s = 0; s < std::min (stacksKept.load(), (int) stacks.size()); ++s)
    {
        text += "call site " + std::to_string (s + 1) + ", " + std::to_string (stacks[(size_t) s].count)
                + " allocations:\n";
        char** symbols = backtrace_symbols (stacks[(size_t) s].frames.data(), stacks[(size_t) s].depth);
        for (int f = 0; symbols != nullptr && f < stacks[(size_t) s].depth; ++f)
            text += std::string ("    ") + symbols[f] + "\n";
        std::free (symbols);
    }
    return text;
}

// backtrace loads its unwinder on first use, which allocates: call this before counting.
inline bool loadUnwinder()
{
    void* frames[4];
    return backtrace (frames, 4) > 0;
}
} // namespace allocationstacks
