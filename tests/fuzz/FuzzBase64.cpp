// The guarded base64 block check on arbitrary text, against its rule worked
// out here on its own: it decodes exactly when SIZE is plain digits, within
// the limit, and no more than the text's characters can hold, and then gives
// what the framework's own decoder gives. The text is handed over in a copy
// of exactly its size, terminator included, so that a read past it is caught.
#include "core/UntrustedInput.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "fuzz check failed: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

// The rule, byte by byte: SIZE before the first '.', all digits, at most the
// limit (and what an int holds, as the framework reads it); after it, six bits
// for each ASCII character from '+' to 'z'.
bool ruleHolds (const char* text, size_t maxBytes)
{
    const char* dot = std::strchr (text, '.');
    if (dot == nullptr || dot == text)
        return false;

    const auto limit = std::min<std::uint64_t> (maxBytes, (std::uint64_t) std::numeric_limits<int>::max());
    std::uint64_t size = 0;
    for (const char* p = text; p < dot; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        if (size <= limit)
            size = size * 10 + (std::uint64_t) (*p - '0');
    }

    std::uint64_t bits = 0;
    for (const char* p = dot + 1; *p != 0; ++p)
        if (*p >= '+' && *p <= 'z')
            bits += 6;
    return size <= limit && size * 8 <= bits + 7;
}

// (The framework's own comparison hands an empty block's null data to memcmp.)
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The first byte picks the limit: small, or none at all.
    const size_t maxBytes = data[0] == 0xff ? std::numeric_limits<size_t>::max() : (size_t) data[0] * 8;
    const size_t length = size - 1;
    const auto text = std::make_unique<char[]> (length + 1);
    std::memcpy (text.get(), data + 1, length);
    text[length] = 0;

    juce::MemoryBlock out ("kept", 4);
    const bool decoded = untrusted::decodeBase64Block (juce::StringRef (text.get()), maxBytes, out);
    const bool holds = ruleHolds (text.get(), maxBytes);

    if (decoded != holds)
        fail (decoded ? "a block decoded that the rule refuses" : "a block the rule takes was not decoded");
    if (! decoded)
    {
        if (! sameBytes (out, juce::MemoryBlock ("kept", 4)))
            fail ("a refused block changed what it was handed");
        return 0;
    }

    juce::MemoryBlock framework;
    if (! framework.fromBase64Encoding (juce::StringRef (text.get())) || ! sameBytes (framework, out))
        fail ("a decoded block is not what the framework's decoder gives");
    return 0;
}
