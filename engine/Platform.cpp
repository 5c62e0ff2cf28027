#include "engine/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/ExternalModule.h"
#include "engine/String.h"

namespace ORV {

// --- standard-library platform ------------------------------------------------

void PlatformInterfaceStdLib::printMessage (const char* text)
{
    std::fputs (text != nullptr ? text : "", stdout);
    std::fputc ('\n', stdout);
    std::fflush (stdout);
}

void* PlatformInterfaceStdLib::allocateMemory (std::size_t bytes) { return std::malloc (bytes); }

void* PlatformInterfaceStdLib::allocateZeroedMemory (std::size_t count, std::size_t elementSize)
{
    return std::calloc (count, elementSize);
}

void* PlatformInterfaceStdLib::reallocateMemory (void* memory, std::size_t bytes)
{
    if (bytes == 0)
    {
        if (memory != nullptr)
            std::free (memory);
        return nullptr;
    }
    return std::realloc (memory, bytes);
}

void PlatformInterfaceStdLib::freeMemory (void* memory) { std::free (memory); }

void* PlatformInterfaceStdLib::copyMemory (void* destination, const void* source, std::size_t bytes)
{
    if (bytes == 0)
        return destination;
    return std::memcpy (destination, source, bytes);
}

void* PlatformInterfaceStdLib::moveMemory (void* destination, const void* source, std::size_t bytes)
{
    if (bytes == 0)
        return destination;
    return std::memmove (destination, source, bytes);
}

void* PlatformInterfaceStdLib::fillMemory (void* destination, std::uint8_t value, std::size_t bytes)
{
    if (bytes == 0)
        return destination;
    return std::memset (destination, value, bytes);
}

std::size_t PlatformInterfaceStdLib::textLength (const char* text) { return text != nullptr ? std::strlen (text) : 0; }

int PlatformInterfaceStdLib::compareText (const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*> (a != nullptr ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*> (b != nullptr ? b : "");
    for (;; ++x, ++y)
    {
        if (*x != *y)
            return *x < *y ? -1 : 1;
        if (*x == 0)
            return 0;
    }
}

char* PlatformInterfaceStdLib::copyText (char* destination, const char* source)
{
    return std::strcpy (destination, source != nullptr ? source : "");
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, const void* value)
{
    return std::snprintf (buffer, capacity, "%p", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, unsigned long long value)
{
    return std::snprintf (buffer, capacity, "%llu", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, unsigned long value)
{
    return std::snprintf (buffer, capacity, "%lu", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, long long value)
{
    return std::snprintf (buffer, capacity, "%lld", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, long value)
{
    return std::snprintf (buffer, capacity, "%ld", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, unsigned int value)
{
    return std::snprintf (buffer, capacity, "%u", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, int value)
{
    return std::snprintf (buffer, capacity, "%d", value);
}

int PlatformInterfaceStdLib::formatNumber (char* buffer, std::size_t capacity, double value)
{
    return std::snprintf (buffer, capacity, "%f", value);
}

void PlatformInterfaceStdLib::abortProgram() { std::abort(); }

void PlatformInterfaceStdLib::raiseError (int kind, const char* text)
{
    const char* message = text != nullptr ? text : "";
    if (kind == 0)
        throw std::out_of_range (message);
    throw std::runtime_error (message);
}

void PlatformInterfaceStdLib::requireTrue (bool condition, const char* text)
{
    if (! condition)
        throw std::runtime_error (text != nullptr ? text : "");
}

namespace {
// Constant-initialised, so the platform is in place before any other static
// initialiser of the program can reach it.
PlatformInterfaceStdLib standardPlatform;
} // namespace

PlatformInterface* currentPlatform = &standardPlatform;

void reportListIndexOutOfRange()
{
    PlatformInterface* platform = currentPlatform;
    if (platform->claimListIndexReport())
        platform->printErrorMessage ("list index out of range");
}

// --- logger -------------------------------------------------------------------

void Logger::log (LogLevel level, const char* text)
{
    if (output != nullptr)
        output (level, text);
}

void defaultLogOutput (LogLevel level, const char* text)
{
    const char* label = "[INFO]";
    if (level == LogLevel::Warning)
        label = "[WARNING]";
    else if (level == LogLevel::Error)
        label = "[ERROR]";

    String line (label);
    line.append ("\t");
    line.append (text != nullptr ? text : "");
    line.append ("\n");
    currentPlatform->printMessage (line.c_str());
}

Logger console { defaultLogOutput };

// --- registry -----------------------------------------------------------------

namespace {
std::vector<RegistryEntry>& registry()
{
    static std::vector<RegistryEntry> entries;
    return entries;
}
} // namespace

void registerFactory (const char* name, void* pointer)
{
    RegistryEntry entry {};
    const char* source = name != nullptr ? name : "";
    std::size_t n = 0;
    // Cut to the field: at most 255 characters and the terminator.
    for (; n + 1 < REGISTRY_NAME_CAPACITY && source[n] != 0; ++n)
        entry.name[n] = source[n];
    entry.name[n] = 0;
    entry.pointer = pointer;
    registry().push_back (entry);
}

std::size_t getRegistryEntryCount() { return registry().size(); }

const RegistryEntry* getRegistryEntry (std::size_t index)
{
    auto& entries = registry();
    return index < entries.size() ? &entries[index] : nullptr;
}

// --- load-time entries --------------------------------------------------------

namespace {
struct LoadTimeRegistration
{
    LoadTimeRegistration()
    {
        getExternalModuleCacheSize(); // creates the module cache
        registerFactory ("ExternalLoaderFactory", reinterpret_cast<void*> (&makeExternalLoader));
        registerFactory ("console", static_cast<void*> (&console));
    }
};

LoadTimeRegistration loadTimeRegistration;
} // namespace

} // namespace ORV
