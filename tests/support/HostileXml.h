#pragma once

// Documents that a count of the text's nesting once saw as flat while a
// parser that honours quotes, comments and references its own way nested
// them far past any limit of ours: an unclosed quote inside a tag, a comment
// inside a tag, a reference that swallows a quote and a "/>". And wide ones,
// read once in time that grew with the square of their size. Each within a
// size limit; header only, for every test that hands outside XML to a reader.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QUAVIR_HOSTILEXML_SANITIZED 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define QUAVIR_HOSTILEXML_SANITIZED 1
 #endif
#endif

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

// The i-th of the shortest names of letters, counted down, so that each
// sorts before most of those made before it: the framework keeps the names it
// has seen in one sorted list, and this order moves the most of it.
inline std::string nameNumber (size_t i)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr size_t base = sizeof (letters) - 1;
    size_t length = 1, count = base;
    for (; i >= count; count *= base, ++length)
        i -= count;
    std::string name (length, 'A');
    for (size_t n = count - 1 - i, k = length; k-- > 0; n /= base)
        name[k] = letters[n % base];
    return name;
}

// head, then as many of the pieces made by `piece` (numbered from 0) as fit
// within maxBytes together with tail.
template <typename Piece>
std::string filled (const std::string& head, Piece piece, const std::string& tail, size_t maxBytes)
{
    std::string s = head;
    for (size_t i = 0;; ++i)
    {
        const auto next = piece (i);
        if (s.size() + next.size() + tail.size() > maxBytes)
            break;
        s += next;
    }
    return s + tail;
}

// As many siblings as fit inside <root>: empty ones of one name, ones of
// distinct names, and ones with as many attributes of distinct names as an
// element may have.
inline std::vector<Document> widths (const std::string& root, size_t maxBytes, int attributesPerElement = 256)
{
    const auto head = "<" + root + ">", tail = "</" + root + ">";
    size_t attribute = 0;
    return {
        { "empty siblings", filled (head, [] (size_t) { return std::string ("<a/>"); }, tail, maxBytes) },
        { "siblings of distinct names", filled (head, [] (size_t i) { return "<" + nameNumber (i) + "/>"; }, tail, maxBytes) },
        { "attributes of distinct names", filled (head, [&] (size_t) {
              std::string element = "<a";
              for (int k = 0; k < attributesPerElement; ++k)
                  element += " " + nameNumber (attribute++) + "=\"\"";
              return element + "/>";
          }, tail, maxBytes) },
    };
}

// The i-th name of `blocks` blocks, each "aß" or "bz" (bit k of i picks block
// k): all of them share one hash under the framework's string hash
// (h = 101 h + c, and 101·97 + 223 = 101·98 + 122), so a table hashed so
// puts every one in one bucket.
inline std::string sharedHashName (size_t i, int blocks = 16)
{
    std::string name;
    for (int k = 0; k < blocks; ++k)
        name += ((i >> k) & 1) != 0 ? "a\xc3\x9f" : "bz";
    return name;
}

// A settings file of the framework's form, of as many values named so as fit.
inline std::string settingsOfSharedHashNames (size_t maxBytes)
{
    return filled ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n",
                   [] (size_t i) { return "<VALUE name=\"" + sharedHashName (i) + "\" val=\"1\"/>\n"; },
                   "</PROPERTIES>\n", maxBytes);
}

// A settings file of `values` values, each XML held as text: an element and
// three children that carry 1,019 attribute names in all, each name new to the
// file, counted down. Every value alone keeps within 1,024 distinct names.
inline std::string settingsOfValuesHoldingNames (int values = 254)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    size_t name = 0;
    const auto attributes = [&name] (int count) {
        std::string a;
        for (int k = 0; k < count; ++k)
            a += " " + nameNumber (name++) + "=\"\"";
        return a;
    };
    for (int v = 0; v < values; ++v)
    {
        s += "<VALUE name=\"v" + std::to_string (v) + "\" val='&lt;a" + attributes (255) + "&gt;";
        for (const int count : { 255, 255, 254 })
            s += "&lt;b" + attributes (count) + "/&gt;";
        s += "&lt;/a&gt;'/>\n";
    }
    return s + "</PROPERTIES>\n";
}

// What reading the largest document a limit allows may cost, in CPU time
// (tests/support/CpuClock.h), never in time on the wall clock: on a busy
// machine a read waits for a core far longer than it runs (at a load of 44 on
// 8 cores, 1.5 s of CPU took up to 9.3 s), and no bound on the wall clock
// tells that from a fault. CPU time moves far less with load: a few tenths of
// a second in Release on a quiet core or one shared with a dozen busy
// programs, 1.5 s at that load of 44. A read whose time grows with the square
// of the size costs more than the bound: appending each element after a walk
// along its siblings took 49 s, names that share one hash in a table hashed
// as the framework hashes 6 to 8 s.
#if QUAVIR_HOSTILEXML_SANITIZED
constexpr double readBoundCpuSeconds = 40.0;
#else
constexpr double readBoundCpuSeconds = 5.0;
#endif
} // namespace hostilexml
