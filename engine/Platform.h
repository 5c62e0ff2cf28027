#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ORV {

// The process's memory, text, console and error services, as the engine and
// the patch reach them. Every allocation of lists, data references and signal
// buffers goes through the current platform object, so a host can redirect it.
class PlatformInterface
{
public:
    constexpr PlatformInterface() noexcept = default;
    virtual ~PlatformInterface() = default;

    virtual void printMessage (const char* text) = 0;
    virtual void printErrorMessage (const char* text) { printMessage (text); }

    virtual void* allocateMemory (std::size_t bytes) = 0;
    virtual void* allocateZeroedMemory (std::size_t count, std::size_t elementSize) = 0;
    virtual void* reallocateMemory (void* memory, std::size_t bytes) = 0;
    virtual void freeMemory (void* memory) = 0;
    virtual void* copyMemory (void* destination, const void* source, std::size_t bytes) = 0;
    virtual void* moveMemory (void* destination, const void* source, std::size_t bytes) = 0;
    virtual void* fillMemory (void* destination, std::uint8_t value, std::size_t bytes) = 0;

    virtual std::size_t textLength (const char* text) = 0;
    virtual int compareText (const char* a, const char* b) = 0;
    virtual char* copyText (char* destination, const char* source) = 0;

    // Each writes at most `capacity` bytes including the terminator and
    // returns the length the whole text needs (-1 on an output error).
    virtual int formatNumber (char* buffer, std::size_t capacity, const void* value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, unsigned long long value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, unsigned long value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, long long value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, long value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, unsigned int value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, int value) = 0;
    virtual int formatNumber (char* buffer, std::size_t capacity, double value) = 0;

    [[noreturn]] virtual void abortProgram() = 0;
    // Kind 0 raises std::out_of_range, any other kind std::runtime_error.
    [[noreturn]] virtual void raiseError (int kind, const char* text) = 0;
    virtual void requireTrue (bool condition, const char* text) = 0;

    // The once-flag of the "list index out of range" report: true exactly for
    // the first caller in the life of this platform object.
    bool claimListIndexReport() noexcept { return ! listIndexReported.exchange (true); }
    bool hasReportedListIndex() const noexcept { return listIndexReported.load(); }

private:
    std::atomic<bool> listIndexReported { false };
};

// The standard runtime library and standard output.
class PlatformInterfaceStdLib : public PlatformInterface
{
public:
    constexpr PlatformInterfaceStdLib() noexcept = default;

    void printMessage (const char* text) override;

    void* allocateMemory (std::size_t bytes) override;
    void* allocateZeroedMemory (std::size_t count, std::size_t elementSize) override;
    void* reallocateMemory (void* memory, std::size_t bytes) override;
    void freeMemory (void* memory) override;
    void* copyMemory (void* destination, const void* source, std::size_t bytes) override;
    void* moveMemory (void* destination, const void* source, std::size_t bytes) override;
    void* fillMemory (void* destination, std::uint8_t value, std::size_t bytes) override;

    std::size_t textLength (const char* text) override;
    int compareText (const char* a, const char* b) override;
    char* copyText (char* destination, const char* source) override;

    int formatNumber (char* buffer, std::size_t capacity, const void* value) override;
    int formatNumber (char* buffer, std::size_t capacity, unsigned long long value) override;
    int formatNumber (char* buffer, std::size_t capacity, unsigned long value) override;
    int formatNumber (char* buffer, std::size_t capacity, long long value) override;
    int formatNumber (char* buffer, std::size_t capacity, long value) override;
    int formatNumber (char* buffer, std::size_t capacity, unsigned int value) override;
    int formatNumber (char* buffer, std::size_t capacity, int value) override;
    int formatNumber (char* buffer, std::size_t capacity, double value) override;

    [[noreturn]] void abortProgram() override;
    [[noreturn]] void raiseError (int kind, const char* text) override;
    void requireTrue (bool condition, const char* text) override;
};

// The platform object in use; never null. Points at a static standard-library
// platform from static initialisation on.
extern PlatformInterface* currentPlatform;

// Reports "list index out of range" through the current platform's error
// output, the first time in the life of that platform object only.
void reportListIndexOutOfRange();

// --- logger ---------------------------------------------------------------

enum class LogLevel : int
{
    Info = 0,
    Warning = 1,
    Error = 2
};

class LoggerInterface
{
public:
    virtual ~LoggerInterface() = default;
    virtual void log (LogLevel level, const char* text) = 0;
};

class Logger : public LoggerInterface
{
public:
    using OutputFunction = void (*) (LogLevel, const char*);

    constexpr explicit Logger (OutputFunction function) noexcept : output (function) {}
    void log (LogLevel level, const char* text) override;

private:
    OutputFunction output;
};

// "[INFO]", "[WARNING]" or "[ERROR]", a tab, the text and a line end, through
// the current platform's printMessage.
void defaultLogOutput (LogLevel level, const char* text);

extern Logger console;

// --- registry of named entries made at load time -----------------------------

constexpr std::size_t REGISTRY_NAME_CAPACITY = 256; // bytes, terminator included

struct RegistryEntry
{
    char name[REGISTRY_NAME_CAPACITY];
    void* pointer;
};

// Appends an entry; a name longer than 255 characters is cut to 255.
void registerFactory (const char* name, void* pointer);

std::size_t getRegistryEntryCount();
const RegistryEntry* getRegistryEntry (std::size_t index); // null past the end

} // namespace ORV
