#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quavirhost
{
namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

int shiftOf (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
} // namespace

void installForgivingXErrorHandler() { XSetErrorHandler (ignoreXError); }

bool captureScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& argb)
{
    if (width <= 0 || height <= 0)
        return false;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const Window root = DefaultRootWindow (display);
    XImage* image = XGetImage (display, root, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay (display);
        return false;
    }

    const int rs = shiftOf (image->red_mask), gs = shiftOf (image->green_mask), bs = shiftOf (image->blue_mask);
    argb.resize ((size_t) width * (size_t) height);
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
        {
            const unsigned long p = XGetPixel (image, col, row);
            const auto r = (std::uint32_t) ((p & image->red_mask) >> rs) & 0xffu;
            const auto g = (std::uint32_t) ((p & image->green_mask) >> gs) & 0xffu;
            const auto b = (std::uint32_t) ((p & image->blue_mask) >> bs) & 0xffu;
            argb[(size_t) row * (size_t) width + (size_t) col] = 0xff000000u | (r << 16) | (g << 8) | b;
        }

    XDestroyImage (image);
    XCloseDisplay (display);
    return true;
}
} // namespace quavirhost
