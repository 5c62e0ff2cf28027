// Apart from every JUCE header: Xlib's macros clash with JUCE's names.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

// On a bare virtual display (no window manager) JUCE asks for window-manager
// atoms that do not exist; Xlib's default handler would end the program.
void forgiveXErrors()
{
    XSetErrorHandler (ignoreXError);
}
