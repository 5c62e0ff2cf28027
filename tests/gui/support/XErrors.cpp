// Kept apart from every JUCE and test header: Xlib's macros (None, Bool,
// Status) clash with theirs.
#include <X11/Xlib.h>

#include <dlfcn.h>

namespace guitest
{
namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

// JUCE installs its forgiving X error handler only in stand-alone programs; a
// plug-in relies on its host for one. On a bare virtual display (no window
// manager) JUCE asks for window-manager properties whose atoms do not exist,
// and Xlib's default handler would end the program, so the tests act as a host.
void installForgivingXErrorHandler()
{
    XSetErrorHandler (ignoreXError);
}

// The OpenGL driver (Mesa's software rasteriser under a virtual display) is
// unloaded when the last display connection closes, before the leak check
// runs at exit; what it kept would then show as leaks from an unknown place,
// which no suppression can name. Kept loaded, it is named, and the sanitizer
// stage suppresses the driver alone.
void keepOpenGLDriverResident()
{
    const char* const paths[] = { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so" };
    for (const char* path : paths)
        if (dlopen (path, RTLD_LAZY | RTLD_NODELETE) != nullptr)
            return;
}
} // namespace guitest

