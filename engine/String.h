#pragma once

#include <cstddef>

namespace ORV {

// A growable zero-terminated text, for patcher-state keys, log lines and module
// names. Its storage comes from the general heap; copies are deep.
class String
{
public:
    String() noexcept = default;
    String (const char* text);
    String (const String& other);
    String (String&& other) noexcept;
    String& operator= (const String& other);
    String& operator= (String&& other) noexcept;
    ~String();

    // Appends a text; capacity starts at 16 bytes and doubles until it exceeds
    // the new length, so there is always room for the terminator.
    String& append (const char* text);

    // The text; never null (an empty text for a string that never held one).
    const char* c_str() const noexcept { return data != nullptr ? data : ""; }
    const char* getData() const noexcept { return data; } // null until text was appended
    std::size_t getLength() const noexcept { return length; }
    std::size_t getCapacity() const noexcept { return capacity; }

    bool operator== (const String& other) const noexcept;
    bool operator!= (const String& other) const noexcept { return ! (*this == other); }

private:
    char* data = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
};

// Hash-table helpers: a text key hashes to its tag and compares through the
// platform's compareText.
struct StringTagHash
{
    std::size_t operator() (const String& key) const noexcept;
};

struct StringEqual
{
    bool operator() (const String& a, const String& b) const noexcept { return a == b; }
};

} // namespace ORV
