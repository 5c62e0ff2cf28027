#include "core/EmbeddedResources.h"

#include "QuavirBinaryData.h"

#include <array>
#include <mutex>

juce::uint32 embeddedResourceHash (const char* name) noexcept
{
    juce::uint32 h = 0;

    if (name != nullptr)
        for (auto* p = name; *p != 0; ++p)
            h = h * 31u + (juce::uint32) (juce::int32) (signed char) *p;

    return h;
}

namespace
{
struct Entry
{
    juce::uint32 hash = 0;
    const char* data = nullptr;
    int size = 0;
};

constexpr int maxResources = 256;

struct ResourceTable
{
    std::array<Entry, maxResources> entries {};
    int count = 0;

    ResourceTable()
    {
        for (int i = 0; i < QuavirBinaryData::namedResourceListSize && count < maxResources; ++i)
        {
            const auto* name = QuavirBinaryData::namedResourceList[i];
            int size = 0;

            if (const auto* data = QuavirBinaryData::getNamedResource (name, size))
                entries[(size_t) count++] = { embeddedResourceHash (name), data, size };
        }
    }
};

const ResourceTable& table()
{
    static const ResourceTable t;
    return t;
}
} // namespace

const char* findEmbeddedResource (const char* name, int& size)
{
    size = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    const auto h = embeddedResourceHash (name);
    const auto& t = table();

    for (int i = 0; i < t.count; ++i)
    {
        if (t.entries[(size_t) i].hash == h)
        {
            size = t.entries[(size_t) i].size;
            return t.entries[(size_t) i].data;
        }
    }

    return nullptr;
}

//==============================================================================
namespace
{
std::mutex rootsMutex;
juce::File userRootOverride, commonRootOverride, documentsRootOverride;

// A system location that is missing or not absolute must never turn into a
// folder relative to whatever the host's working directory happens to be.
juce::File absoluteOr (const juce::File& preferred, const juce::File& fallback)
{
    const auto path = preferred.getFullPathName();

    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        return preferred;

    return fallback;
}

juce::File userRoot()
{
    {
        std::lock_guard<std::mutex> lock (rootsMutex);
        if (userRootOverride != juce::File())
            return userRootOverride;
    }

    return absoluteOr (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
                       juce::File::getSpecialLocation (juce::File::tempDirectory));
}

juce::File commonRoot()
{
    {
        std::lock_guard<std::mutex> lock (rootsMutex);
        if (commonRootOverride != juce::File())
            return commonRootOverride;
    }

    return absoluteOr (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory),
                       juce::File::getSpecialLocation (juce::File::tempDirectory));
}

juce::File existingOrCreated (const juce::File& folder)
{
    if (folder.getFullPathName().isNotEmpty() && folder.exists())
        return folder;

    folder.createDirectory();  // a failure shows later, when a file in it cannot be written
    return folder;
}
} // namespace

void setDataFolderRootsForTesting (const juce::File& userApplicationData,
                                   const juce::File& commonApplicationData)
{
    std::lock_guard<std::mutex> lock (rootsMutex);
    userRootOverride = userApplicationData;
    commonRootOverride = commonApplicationData;
}

void setDocumentsFolderRootForTesting (const juce::File& documents)
{
    std::lock_guard<std::mutex> lock (rootsMutex);
    documentsRootOverride = documents;
}

juce::File getUserDocumentsFolder()
{
    {
        std::lock_guard<std::mutex> lock (rootsMutex);
        if (documentsRootOverride != juce::File())
            return documentsRootOverride;
    }

    return absoluteOr (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                       juce::File::getSpecialLocation (juce::File::tempDirectory));
}

juce::File getUserDataFolder()
{
    return existingOrCreated (userRoot().getChildFile ("Orvelstrand").getChildFile ("QUAVIR"));
}

juce::File getUserPresetsFolder()
{
    return existingOrCreated (getUserDataFolder().getChildFile ("User Presets"));
}

juce::File getCommonDataFolder()
{
    return existingOrCreated (commonRoot().getChildFile ("Orvelstrand").getChildFile ("QUAVIR"));
}

juce::File getFactoryPresetsFolder()
{
    return existingOrCreated (getCommonDataFolder().getChildFile ("Factory Presets"));
}
