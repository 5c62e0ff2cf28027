#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "engine/Platform.h"

namespace ORV {

// The engine's growable list of numbers. Its storage comes from the current
// platform object and grows in steps of 8 values: for a wanted size n the
// capacity becomes (n & ~7) + 8, the next multiple of 8 strictly above n. It
// never shrinks. Copies are deep; a list never shares its storage.
//
// Reads past the end give 0 and writes past the end land in a spare element,
// so a wrong index never touches memory outside the list; the first such index
// in the life of the platform object prints "list index out of range".
template <typename T>
class listbase
{
public:
    std::size_t length = 0;
    T* items = nullptr;
    std::size_t capacity = 0;
    T dummy = T();

    listbase() noexcept = default;

    listbase (std::initializer_list<T> values)
    {
        reserveValues (values.size(), false);
        for (const T& v : values)
            items[length++] = v;
    }

    listbase (const listbase& other) : length (other.length)
    {
        if (length != 0)
        {
            capacity = capacityFor (length);
            items = allocate (capacity);
            for (std::size_t i = 0; i < length; ++i)
                items[i] = other.items[i];
        }
    }

    listbase (listbase&& other) noexcept
        : length (other.length), items (other.items), capacity (other.capacity)
    {
        other.length = 0;
        other.items = nullptr;
        other.capacity = 0;
    }

    listbase& operator= (const listbase& other)
    {
        if (this != &other)
        {
            if (capacity < other.length)
                reserveValues (other.length, false);
            for (std::size_t i = 0; i < other.length; ++i)
                items[i] = other.items[i];
            length = other.length;
        }
        return *this;
    }

    listbase& operator= (listbase&& other) noexcept
    {
        if (this != &other)
        {
            release();
            length = other.length;
            items = other.items;
            capacity = other.capacity;
            other.length = 0;
            other.items = nullptr;
            other.capacity = 0;
        }
        return *this;
    }

    ~listbase() { release(); }

    // The capacity rule: the next multiple of 8 strictly above n.
    static constexpr std::size_t capacityFor (std::size_t n) noexcept
    {
        return (n & ~static_cast<std::size_t> (7)) + 8;
    }

    void append (T value)
    {
        if (capacity < length + 1)
            grow (capacityFor (length + 1), true);
        items[length] = value;
        ++length;
    }

    // Makes room for n values; the length is unchanged. Without keepValues
    // the old values are not carried over (the new storage reads as zero).
    void reserveValues (std::size_t n, bool keepValues)
    {
        if (capacity >= n)
            return;
        grow (capacityFor (n), keepValues);
    }

    // Guarded read.
    T valueAt (std::size_t index) const
    {
        if (index < length)
            return items[index];
        reportListIndexOutOfRange();
        return T();
    }

    // Guarded element reference, for writing.
    T& operator[] (std::size_t index)
    {
        if (index < length)
            return items[index];
        reportListIndexOutOfRange();
        dummy = T();
        return dummy;
    }

    T operator[] (std::size_t index) const { return valueAt (index); }

    std::size_t size() const noexcept { return length; }
    bool empty() const noexcept { return length == 0; }
    T* begin() noexcept { return items; }
    T* end() noexcept { return items + length; }
    const T* begin() const noexcept { return items; }
    const T* end() const noexcept { return items + length; }

private:
    static T* allocate (std::size_t count)
    {
        const std::size_t bytes = count * sizeof (T);
        auto* memory = static_cast<T*> (currentPlatform->allocateMemory (bytes));
        // Fresh storage never exposes stale heap contents.
        currentPlatform->fillMemory (memory, 0, bytes);
        return memory;
    }

    void grow (std::size_t newCapacity, bool keepValues)
    {
        T* newItems = allocate (newCapacity);
        if (keepValues && items != nullptr && length != 0)
            currentPlatform->copyMemory (newItems, items, length * sizeof (T));
        if (items != nullptr)
            currentPlatform->freeMemory (items);
        items = newItems;
        capacity = newCapacity;
    }

    void release() noexcept
    {
        if (items != nullptr)
            currentPlatform->freeMemory (items);
        items = nullptr;
        capacity = 0;
        length = 0;
    }
};

using list = listbase<double>;

} // namespace ORV
