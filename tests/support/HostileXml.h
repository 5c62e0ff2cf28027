#pragma once

// Documents that a count of the text's nesting once saw as flat while a
// parser that honours quotes, comments and references its own way nested
// them far past any limit of ours: an unclosed quote inside a tag, a comment
// inside a tag, a reference that swallows a quote and a "/>". Each within a
// size limit; header only, for every test that hands outside XML to a reader.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace hostilexml
{
// head, then open as often as fits within maxBytes together with as many
// close, at most `most` times.
inline std::string repeated (const std::string& head, const std::string& open, const std::string& close,
                             size_t maxBytes, size_t most = 300000)
{
    const size_t times = std::min (most, (maxBytes - head.size()) / (open.size() + close.size()));
    std::string s = head;
    s.reserve (head.size() + times * (open.size() + close.size()));
    for (size_t i = 0; i < times; ++i)
        s += open;
    for (size_t i = 0; i < times; ++i)
        s += close;
    return s;
}

struct Document
{
    const char* name;
    std::string text;
};

// Rooted in the plug-in's own element, so that a reader of states looks at them.
inline std::vector<Document> nestings (size_t maxBytes, size_t most = 300000)
{
    return {
        { "an unclosed quote, then elements", repeated ("<VELDO_QUAVIR><p\"", "<a>", "", maxBytes, most) },
        { "a comment inside each tag", repeated ("<VELDO_QUAVIR>", "<a<!--/>-->>", "</a>", maxBytes, most) },
        { "a reference swallowing a quote", repeated ("<VELDO_QUAVIR>", "<a b=\"&x\"/>;\">", "</a>", maxBytes, most) },
    };
}
} // namespace hostilexml
