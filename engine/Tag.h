#pragma once

#include "engine/Types.h"

namespace ORV {

// The 32-bit tag of a text: h = c + h * 65599 for each byte c, the byte taken as
// a signed 8-bit number, wrapping at 32 bits. The tag of a name starts from 0,
// so the empty name has tag 0. Usable at compile time for fixed names.
constexpr MessageTag tagHash (const char* text, MessageTag initial = 0) noexcept
{
    MessageTag h = initial;
    if (text == nullptr)
        return h;
    for (; *text != 0; ++text)
    {
        const auto c = static_cast<std::int32_t> (static_cast<signed char> (*text));
        h = static_cast<MessageTag> (c) + h * 65599u;
    }
    return h;
}

// The tag of a name, as the patch names its ports, objects and verbs.
constexpr MessageTag TAG (const char* name) noexcept { return tagHash (name, 0); }

} // namespace ORV
