#pragma once

// States a load takes whose next save, written as the framework's writer
// writes a tree, would pass a limit of the reader: what a state carried beside
// the state itself grows in the writing (a quote becomes "&quot;", a character
// outside ASCII a reference, an element a line of its own) or gains the three
// flags on a root that has as many attributes as the reader takes. And states
// at a limit whose save fits, so their extras are kept. Each is built around
// a state's text as the plug-in saved it, in memory; header only.
#include <cstddef>
#include <string>
#include <vector>

namespace growingstates
{
struct Document
{
    const char* name;
    std::string text;
    // Whether the next save keeps what the document carries beside the state:
    // then it holds the marker, which the state itself never does.
    bool extrasKept;
    const char* marker;
};

inline std::string repeated (const std::string& s, size_t times)
{
    std::string out;
    out.reserve (s.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

// saved with the attributes inserted into its root and the children appended
// to it, padded with a plain attribute to padTo bytes when padTo is not 0.
inline std::string withExtras (const std::string& saved, const std::string& attributes, const std::string& children,
                               size_t padTo = 0)
{
    const std::string root = "<VELDO_QUAVIR", end = "</VELDO_QUAVIR>";
    const auto rootAt = saved.find (root), endAt = saved.rfind (end);
    if (rootAt == std::string::npos || endAt == std::string::npos)
        return {};

    auto text = saved.substr (0, rootAt + root.size()) + attributes
                + saved.substr (rootAt + root.size(), endAt - rootAt - root.size()) + children + saved.substr (endAt);
    const std::string padHead = " pad=\"", padTail = "\"";
    if (padTo > text.size() + padHead.size() + padTail.size())
        text.insert (rootAt + root.size(), padHead + std::string (padTo - text.size() - padHead.size() - padTail.size(), 'a') + padTail);
    return text;
}

// saved without one of its root's attributes.
inline std::string withoutAttribute (std::string saved, const std::string& name)
{
    const auto at = saved.find (" " + name + "=\"");
    if (at != std::string::npos)
        saved.erase (at, saved.find ('"', at + name.size() + 3) + 1 - at);
    return saved;
}

inline std::string numberedAttributes (size_t count)
{
    std::string s;
    for (size_t i = 0; i < count; ++i)
        s += " x" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return s;
}

// saved: a whole state as the plug-in writes it, its root carrying the three
// flags; the limits: the state's size and depth, the reader's attributes on
// one element. The first three are the shapes that
// once made a state whose next save the plug-in refused.
inline std::vector<Document> documents (const std::string& saved, size_t maxBytes, int maxDepth, size_t maxAttributes)
{
    const auto justUnder = maxBytes - 16;
    const auto euro = std::string ("\xe2\x82\xac");
    auto withoutFlags = withoutAttribute (withoutAttribute (withoutAttribute (saved, "BleedOverride"), "SpikeOverride"),
                                          "StressOverride");

    return {
        { "180,000 quotes in an attribute",
          withExtras (saved, " quotes='" + std::string (180000, '"') + "'", {}, justUnder), false, "quotes=" },
        { "150,000 euro signs in an attribute",
          withExtras (saved, " euros=\"" + repeated (euro, 150000) + "\"", {}, justUnder), false, "euros=" },
        { "148,000 unknown empty elements", withExtras (saved, {}, repeated ("<x/>", 148000), justUnder), false, "<x/>" },
        { "a root with as many attributes as the reader takes, none of them the flags",
          withExtras (withoutFlags, numberedAttributes (maxAttributes), {}), false, " x0=" },
        { "a root with as many attributes as the reader takes, the flags among them",
          withExtras (saved, numberedAttributes (maxAttributes - 3), {}), true, " x0=" },
        { "a state nested as deep as a state may be",
          withExtras (saved, {}, repeated ("<n>", (size_t) maxDepth - 1) + repeated ("</n>", (size_t) maxDepth - 1)), true, "<n>" },
    };
}
} // namespace growingstates
