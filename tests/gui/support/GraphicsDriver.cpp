// Kept apart from JUCE's headers, like XErrors.cpp.
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace guitest
{
namespace
{
// The OpenGL driver (Mesa's llvmpipe and what it loads) is opened and closed
// again by the GL dispatch library as contexts come and go. Once closed, the
// leak checker can no longer name it in the stacks of what it keeps for the
// process's life, and those reports could be told from ours by nothing. So
// every driver library seen loaded after a test stays loaded until the end.
bool isDriverLibrary (const char* path)
{
    for (const char* part : { "_dri.so", "libGLX_mesa", "libgallium", "libLLVM", "libglapi" })
        if (std::strstr (path, part) != nullptr)
            return true;
    return false;
}

int collect (dl_phdr_info* info, size_t, void* found)
{
    if (info->dlpi_name != nullptr && isDriverLibrary (info->dlpi_name))
        static_cast<std::set<std::string>*> (found)->insert (info->dlpi_name);
    return 0;
}

struct KeepDriverLoaded : ::testing::EmptyTestEventListener
{
    void OnTestEnd (const ::testing::TestInfo&) override
    {
        std::set<std::string> found;
        dl_iterate_phdr (collect, &found);

        for (const auto& path : found)
            if (kept.insert (path).second)
                dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }

    std::set<std::string> kept;
};
} // namespace

void keepGraphicsDriverLoaded()
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new KeepDriverLoaded());
}
} // namespace guitest
