// Kept apart from every JUCE and test header: Xlib's macros (None, Bool,
// Status) clash with theirs.
#include <X11/Xlib.h>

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
} // namespace guitest
