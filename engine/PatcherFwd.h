#pragma once

#include <memory>

namespace ORV {

class PatcherInterface;

// Deletes a patcher through its destroy operation.
struct PatcherDeleter
{
    void operator() (PatcherInterface* patcher) const noexcept;
};

// An owned patcher.
using PatcherPtr = std::unique_ptr<PatcherInterface, PatcherDeleter>;

} // namespace ORV
