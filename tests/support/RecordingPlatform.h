#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/Platform.h"

namespace ORV::fakes {

// The standard platform, but messages are recorded instead of printed.
class RecordingPlatform : public PlatformInterfaceStdLib
{
public:
    void printMessage (const char* text) override;
    void printErrorMessage (const char* text) override;

    std::vector<std::string> messages() const;
    std::vector<std::string> errorMessages() const;

private:
    mutable std::mutex mutex;
    std::vector<std::string> printed;
    std::vector<std::string> errors;
};

// Installs a fresh RecordingPlatform as the current platform for the life of
// this object (a fresh platform also has a fresh list-index once-flag).
class ScopedRecordingPlatform
{
public:
    ScopedRecordingPlatform();
    ~ScopedRecordingPlatform();

    RecordingPlatform& operator*() noexcept { return platform; }
    RecordingPlatform* operator->() noexcept { return &platform; }

private:
    RecordingPlatform platform;
    PlatformInterface* previous;
};

} // namespace ORV::fakes
