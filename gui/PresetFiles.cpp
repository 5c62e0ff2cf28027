#include "gui/PresetFiles.h"

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <fcntl.h>
#include <unistd.h>

juce::String presetText (const juce::ValueTree& state)
{
    return AudioPluginAudioProcessor::textOf (state);
}

namespace
{
// Writes every byte and makes it durable before the rename that publishes it.
// A short write (a full disk, a size limit) is a failure, not a shorter file.
bool writeWholeFile (const juce::File& file, const char* data, size_t size)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    bool ok = true;
    while (ok && size > 0)
    {
        const auto n = ::write (fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
        {
            data += n;
            size -= (size_t) n;
        }
    }
    ok = ok && ::fsync (fd) == 0;
    return (::close (fd) == 0) && ok;
}
} // namespace

juce::Result savePresetFile (const juce::ValueTree& state, const juce::File& target)
{
    if (target.isDirectory())
        return juce::Result::fail ("a folder has that name");

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        return juce::Result::fail ("the preset folder is missing");

    // Hidden, and not ending in the extension, so no listing shows it meanwhile.
    juce::File partial;
    do
        partial = folder.getChildFile ("." + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())
                                       + ".partial");
    while (partial.exists());

    const auto text = presetText (state);
    const bool written = writeWholeFile (partial, text.toRawUTF8(), text.getNumBytesAsUTF8());

    // rename() replaces the target in one step, or leaves it untouched.
    if (written && std::rename (partial.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();

    partial.deleteFile();
    return juce::Result::fail ("the file could not be written");
}

juce::ValueTree loadTreeFromFile (const juce::File& file)
{
    auto tree = untrusted::parseXmlFile (file, AudioPluginAudioProcessor::stateLimits).tree;
    if (! tree.hasType (IDs::VELDO_QUAVIR))
        return {};
    return tree;
}

juce::String presetDisplayName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

namespace
{
// The names Windows keeps for its devices, with any extension: a preset named
// so could not be copied there.
bool isReservedOnWindows (const juce::String& name)
{
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    if (base.length() != 4 || ! (base.startsWith ("COM") || base.startsWith ("LPT")))
        return false;
    const auto digit = base[3];
    // Windows counts the superscript digits as digits here too.
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

// What one of the common file systems (Linux, macOS, Windows) cannot hold in a
// name, so a preset file moves between them.
bool cannotBeAFileName (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return name.containsAnyOf ("/\\:*?\"<>|") || name.contains ("..") || name.endsWithChar ('.')
           || name.endsWithChar (' ') || isReservedOnWindows (name);
}
} // namespace

PresetName checkPresetName (const juce::String& typed)
{
    PresetName result;
    result.name = typed.trim();
    const auto& name = result.name;

    if (name.isEmpty())
        result.problem = "Please enter a name.";
    else if (name.length() > maxPresetNameLength)
        result.problem = "At most " + juce::String (maxPresetNameLength) + " characters, please.";
    else if (name.startsWithChar ('.') || name.startsWithChar ('~'))
        result.problem = "A name cannot start with . or ~";
    else if (cannotBeAFileName (name))
        result.problem = "That name cannot be a file name.";
    return result;
}

juce::File presetFileFor (const juce::File& folder, const juce::String& checkedName)
{
    const auto file = folder.getChildFile (checkedName + presetExtension);
    if (file.getParentDirectory() != folder)
        return {};
    return file;
}

bool hasAllowedExtension (const juce::File& file, const std::vector<juce::String>& extensions)
{
    if (file.isDirectory())
        return false;
    if (extensions.empty())
        return true;
    const auto name = file.getFileName();
    for (const auto& e : extensions)
        if (name.endsWith (e))
            return true;
    return false;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return a == b;  // juce::File compares as the platform's file names do
}

namespace
{
bool pathLess (const juce::File& a, const juce::File& b)
{
    const auto& pa = a.getFullPathName();
    const auto& pb = b.getFullPathName();
    const int folded = pa.compareIgnoreCase (pb);
    return folded != 0 ? folded < 0 : pa.compare (pb) < 0;
}
} // namespace

void sortByPath (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), pathLess);
}

namespace
{
// The folder's real path with every link resolved; empty when it cannot be
// resolved (a dangling link, a folder gone meanwhile).
juce::String realPathOf (const juce::File& folder)
{
    std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (folder.getFullPathName().toRawUTF8(), nullptr),
                                                          &std::free);
    return resolved != nullptr ? juce::String (juce::CharPointer_UTF8 (resolved.get())) : juce::String();
}

// True when real is place itself or a folder above it (both real paths).
bool isAtOrAbove (const juce::String& real, const juce::String& place)
{
    if (real == place)
        return true;
    const auto prefix = real.endsWithChar ('/') ? real : real + "/";
    return place.startsWith (prefix);
}

// One walk over a tree of folders. Links are followed only after the real
// folders they were found beside, so a folder reachable both ways is listed
// under its own path.
struct Walk
{
    const std::vector<juce::String>& extensions;
    juce::Array<juce::File> out {};
    juce::String start {};              // the real path of the folder the walk began at
    std::set<juce::String> visited {};  // real paths of the folders walked
    std::vector<std::pair<juce::File, int>> links {};  // linked folders met and not yet followed, with their depth
    int seen = 0;

    // Marks the folder as walked; false when it is gone, walked already, or at
    // or above where the walk began (entering it would loop).
    bool enter (const juce::File& folder)
    {
        const auto real = realPathOf (folder);
        if (real.isEmpty() || (start.isNotEmpty() && isAtOrAbove (real, start)))
            return false;
        return visited.insert (real).second;
    }

    void walkFolder (const juce::File& folder, int depth)
    {
        if (depth > maxListingDepth)
            return;

        juce::Array<juce::File> subfolders;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            if (++seen > maxListedEntries)
                return;
            const auto& f = entry.getFile();
            if (entry.isDirectory())
            {
                if (f.isSymbolicLink())
                    links.emplace_back (f, depth + 1);
                else
                    subfolders.add (f);
            }
            else if (f.existsAsFile() && hasAllowedExtension (f, extensions))
            {
                out.add (f);
            }
        }

        // In path order, so which of two ways to one folder is walked never
        // depends on the order a directory happens to return its entries.
        sortByPath (subfolders);
        for (const auto& sub : subfolders)
            if (seen <= maxListedEntries && enter (sub))
                walkFolder (sub, depth + 1);
    }

    void walk (const juce::File& root)
    {
        start = realPathOf (root);
        if (start.isEmpty() || ! root.isDirectory())
            return;
        visited.insert (start);
        walkFolder (root, 1);

        while (! links.empty() && seen <= maxListedEntries)
        {
            auto round = std::move (links);
            links.clear();
            std::sort (round.begin(), round.end(), [] (const auto& a, const auto& b) { return pathLess (a.first, b.first); });
            for (const auto& [link, depth] : round)
                if (depth <= maxListingDepth && enter (link))
                    walkFolder (link, depth);
        }
    }
};
} // namespace

juce::Array<juce::File> listPresetFolder (const juce::File& folder, const std::vector<juce::String>& extensions)
{
    juce::Array<juce::File> out;
    if (! folder.isDirectory())
        return out;
    // Where a link must not lead: the folder itself, anything above it, and
    // any folder on the path by which it was reached.
    const auto here = realPathOf (folder);
    juce::StringArray onThePath;
    for (auto f = folder.getParentDirectory(); onThePath.size() < 256; f = f.getParentDirectory())
    {
        onThePath.add (realPathOf (f));
        if (f.getParentDirectory() == f)
            break;
    }
    auto leadsBack = [&] (const juce::String& real) { return isAtOrAbove (real, here) || onThePath.contains (real); };

    int seen = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (++seen > maxListedEntries)
            break;
        const auto& f = entry.getFile();
        if (entry.isDirectory())
        {
            if (! f.isSymbolicLink())
                out.add (f);
            else if (const auto real = realPathOf (f); real.isNotEmpty() && ! leadsBack (real))
                out.add (f);
        }
        else if (f.existsAsFile() && hasAllowedExtension (f, extensions))
        {
            out.add (f);
        }
    }
    sortByPath (out);
    return out;
}

juce::Array<juce::File> findPresetFiles (const juce::File& root, const std::vector<juce::String>& extensions)
{
    if (root == juce::File())
        return {};
    Walk walk { extensions };
    walk.walk (root);
    sortByPath (walk.out);
    return walk.out;
}
