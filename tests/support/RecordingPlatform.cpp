#include "RecordingPlatform.h"

namespace ORV::fakes {

void RecordingPlatform::printMessage (const char* text)
{
    std::lock_guard<std::mutex> lock (mutex);
    printed.emplace_back (text != nullptr ? text : "");
}

void RecordingPlatform::printErrorMessage (const char* text)
{
    std::lock_guard<std::mutex> lock (mutex);
    errors.emplace_back (text != nullptr ? text : "");
}

std::vector<std::string> RecordingPlatform::messages() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return printed;
}

std::vector<std::string> RecordingPlatform::errorMessages() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return errors;
}

ScopedRecordingPlatform::ScopedRecordingPlatform() : previous (currentPlatform) { currentPlatform = &platform; }

ScopedRecordingPlatform::~ScopedRecordingPlatform() { currentPlatform = previous; }

} // namespace ORV::fakes
