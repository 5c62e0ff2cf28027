#include "engine/String.h"

#include "engine/Platform.h"
#include "engine/Tag.h"

namespace ORV {

String::String (const char* text) { append (text); }

String::String (const String& other)
{
    if (other.data != nullptr)
        append (other.data);
}

String::String (String&& other) noexcept : data (other.data), length (other.length), capacity (other.capacity)
{
    other.data = nullptr;
    other.length = 0;
    other.capacity = 0;
}

String& String::operator= (const String& other)
{
    if (this != &other)
    {
        String copy (other);
        *this = std::move (copy);
    }
    return *this;
}

String& String::operator= (String&& other) noexcept
{
    if (this != &other)
    {
        delete[] data;
        data = other.data;
        length = other.length;
        capacity = other.capacity;
        other.data = nullptr;
        other.length = 0;
        other.capacity = 0;
    }
    return *this;
}

String::~String() { delete[] data; }

String& String::append (const char* text)
{
    if (text == nullptr)
        text = "";
    PlatformInterface* platform = currentPlatform;
    const std::size_t n = platform->textLength (text);
    const std::size_t newLength = length + n;

    if (newLength >= capacity)
    {
        std::size_t newCapacity = capacity < 16 ? 16 : capacity;
        while (newCapacity <= newLength)
            newCapacity *= 2;
        char* storage = new char[newCapacity];
        if (data != nullptr && length != 0)
            platform->copyMemory (storage, data, length);
        // The old block is freed only after the text is copied: the text may
        // lie inside it.
        platform->copyMemory (storage + length, text, n);
        delete[] data;
        data = storage;
        capacity = newCapacity;
    }
    else
    {
        platform->moveMemory (data + length, text, n);
    }

    data[newLength] = 0;
    length = newLength;
    return *this;
}

bool String::operator== (const String& other) const noexcept
{
    return currentPlatform->compareText (c_str(), other.c_str()) == 0;
}

std::size_t StringTagHash::operator() (const String& key) const noexcept { return tagHash (key.c_str(), 0); }

} // namespace ORV
