#include "Artwork.h"

#include "gui/EditorLayout.h"

#include <cmath>

namespace artwork
{
namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::PathStrokeType;

constexpr float pi = juce::MathConstants<float>::pi;
constexpr float toRadians (float degrees) noexcept { return degrees * pi / 180.0f; }

// The face's palette: cool light greys around the dark pad, dark controls, one warm accent.
namespace colours
{
const Colour barTop { 0xfff0f2f6 }, barBottom { 0xffe3e7ee };
const Colour panelTop { 0xffdee2e9 }, panelBottom { 0xffd7dce4 };
const Colour rule { 0xffb3b9c4 }, ruleSoft { 0xffc6cbd4 };
const Colour ink { 0xff2a2d33 }, label { 0xff4d535e }, labelSoft { 0xff7a808c };
const Colour groove { 0xff2c2f36 }, grooveEdge { 0xff1a1c21 };
const Colour guide { 0xffa5acb8 };
const Colour field { 0xfff8f9fb }, fieldEdge { 0xffbfc5cf };
const Colour pressed { 0xffbabec5 }, pressedEdge { 0xffa3a8b2 };
const Colour pad { 0xff0d0f13 }, padGrid { 0xff161920 }, padAxis { 0xff1d2129 };
const Colour accent { 0xffffa64d };
const Colour dot { 0xfff4f6fa };
} // namespace colours

struct Fonts
{
    juce::Typeface::Ptr regular, bold;

    juce::Font labelFont (float height, float kerning = 0.14f) const
    {
        return juce::Font (bold).withHeight (height).withExtraKerningFactor (kerning);
    }
    juce::Font textFont (float height, float kerning = 0.0f) const
    {
        return juce::Font (regular).withHeight (height).withExtraKerningFactor (kerning);
    }
};

// The pinned font: DejaVu from the Debian package fonts-dejavu-core.
juce::Typeface::Ptr loadTypeface (const char* fileName, juce::String& error)
{
    const juce::File file ("/usr/share/fonts/truetype/dejavu/" + juce::String (fileName));
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
    {
        error = "cannot read " + file.getFullPathName() + " (install the Debian package fonts-dejavu-core)";
        return nullptr;
    }
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

juce::MemoryBlock encodePng (const Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

Image newImage (Image::PixelFormat format, int w, int h)
{
    return Image (format, w, h, true, juce::SoftwareImageType());
}

// A square transparent picture drawn about its centre.
template <typename Draw>
Image drawCentred (int size, Draw&& draw)
{
    auto image = newImage (Image::ARGB, size, size);
    Graphics g (image);
    draw (g, juce::Point<float> ((float) size * 0.5f, (float) size * 0.5f));
    return image;
}

juce::Rectangle<float> rectOf (const layout::Box& b)
{
    return { (float) b.x, (float) b.y, (float) b.w, (float) b.h };
}

juce::Point<float> centreOf (const layout::Box& b) { return { b.centreX(), b.centreY() }; }

void strokeArc (Graphics& g, juce::Point<float> c, float radius, float fromDeg, float toDeg,
                float thickness, Colour colour, PathStrokeType::EndCapStyle cap = PathStrokeType::rounded)
{
    Path p;
    p.addCentredArc (c.x, c.y, radius, radius, 0.0f, toRadians (fromDeg), toRadians (toDeg), true);
    g.setColour (colour);
    g.strokePath (p, PathStrokeType (thickness, PathStrokeType::curved, cap));
}

juce::Point<float> onCircle (juce::Point<float> c, float radius, float degrees)
{
    return c.getPointOnCircumference (radius, toRadians (degrees));
}

// A label whose letters run along a vertical line, reading outwards from the panel's middle.
void drawVerticalLabel (Graphics& g, const juce::Font& font, const juce::String& text, juce::Point<float> centre,
                        bool readsUpwards)
{
    Graphics::ScopedSaveState save (g);
    g.addTransform (juce::AffineTransform::rotation (readsUpwards ? -pi * 0.5f : pi * 0.5f, centre.x, centre.y));
    g.setFont (font);
    g.setColour (colours::label);
    g.drawText (text, juce::Rectangle<float> (120.0f, 14.0f).withCentre (centre), juce::Justification::centred, false);
}

void drawLabel (Graphics& g, const juce::Font& font, const juce::String& text, juce::Point<float> centre,
                Colour colour = colours::label)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, juce::Rectangle<float> (140.0f, 14.0f).withCentre (centre), juce::Justification::centred, false);
}

// The dark channel an arc filler draws its white line into, and the fine track
// its dial follows.
void drawArcTrack (Graphics& g, juce::Point<float> c, float radius, float fromDeg, float toDeg)
{
    strokeArc (g, c, radius, fromDeg, toDeg, 6.0f, colours::grooveEdge);
    strokeArc (g, c, radius, fromDeg, toDeg, 4.5f, colours::groove);
}

void drawDialTrack (Graphics& g, juce::Point<float> c, float fromDeg, float toDeg)
{
    strokeArc (g, c, layout::sliderDialOrbit, fromDeg, toDeg, 1.2f, colours::guide);
    for (float a : { fromDeg, toDeg })
    {
        const auto p = onCircle (c, layout::sliderDialOrbit, a);
        g.setColour (colours::guide);
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre (p));
    }
}

// A knob: the three-quarter channel of its arc, ticks at both ends and a
// domed face over which the dial's dot circles.
void drawKnob (Graphics& g, const layout::Box& knob, const layout::Box& arc)
{
    const auto c = centreOf (knob);
    const float r = layout::arcRadius (arc);

    // A soft shadow under the whole knob.
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.035f));
        g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 4.5f - (float) i), 2.0f * (r + 4.5f - (float) i))
                           .withCentre (c.translated (0.0f, 1.5f)));
    }
    g.setColour (colours::panelTop.interpolatedWith (colours::panelBottom, 0.5f));
    g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 3.5f), 2.0f * (r + 3.5f)).withCentre (c));

    drawArcTrack (g, c, r, -135.0f, 135.0f);

    for (float a : { -135.0f, 135.0f })
    {
        g.setColour (colours::labelSoft);
        g.drawLine (juce::Line<float> (onCircle (c, r + 5.0f, a), onCircle (c, r + 8.5f, a)), 1.4f);
    }

    const float face = 23.5f;
    const auto faceBounds = juce::Rectangle<float> (2.0f * face, 2.0f * face).withCentre (c);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (faceBounds.translated (0.0f, 1.2f).expanded (0.8f));
    g.setGradientFill (juce::ColourGradient (Colour (0xff555a64), c.x, c.y - face, Colour (0xff1f2227), c.x,
                                             c.y + face, false));
    g.fillEllipse (faceBounds);
    g.setGradientFill (juce::ColourGradient (Colour (0xff40444c), c.x, c.y - face * 0.6f, Colour (0xff2a2d33),
                                             c.x, c.y + face * 0.7f, false));
    g.fillEllipse (faceBounds.reduced (2.2f));
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawEllipse (faceBounds.reduced (0.6f), 0.8f);
}

// An override switch: a bevelled socket whose centre the widget lights.
void drawLed (Graphics& g, const layout::Box& led, bool isPressed)
{
    const auto c = centreOf (led);
    const auto outer = juce::Rectangle<float> (19.0f, 19.0f).withCentre (c);
    const auto inner = juce::Rectangle<float> (12.0f, 12.0f).withCentre (c);

    g.setColour (juce::Colours::black.withAlpha (0.12f));
    g.fillEllipse (outer.translated (0.0f, 1.0f).expanded (0.5f));
    g.setGradientFill (juce::ColourGradient (isPressed ? Colour (0xffa9afb9) : Colour (0xfffbfcfd), c.x, outer.getY(),
                                             isPressed ? Colour (0xffe9ecf0) : Colour (0xffb4bac4), c.x,
                                             outer.getBottom(), false));
    g.fillEllipse (outer);
    g.setColour (colours::rule);
    g.drawEllipse (outer, 0.8f);
    g.setGradientFill (juce::ColourGradient (isPressed ? Colour (0xff111215) : Colour (0xff15171b), c.x, inner.getY(),
                                             isPressed ? Colour (0xff2e3138) : Colour (0xff3a3e46), c.x,
                                             inner.getBottom(), false));
    g.fillEllipse (inner);
    if (isPressed)
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawEllipse (inner.reduced (0.8f), 1.4f);
    }
}

// A short rule from a switch to the knob it holds.
void drawLedLink (Graphics& g, const layout::Box& led, const layout::Box& knob)
{
    const float y = led.centreY();
    g.setColour (colours::ruleSoft);
    g.drawLine ((float) led.x + (float) led.w * 0.5f + 11.0f, y, (float) knob.x - 5.0f, y, 1.0f);
}

// A curved arrow turning back, pointing left (undo) or right (redo).
void drawUndoRedoIcon (Graphics& g, const layout::Box& button, bool redo)
{
    const auto c = centreOf (button);
    const float flip = redo ? -1.0f : 1.0f;
    const float hook = 4.2f;

    Path p;
    p.startNewSubPath (c.x - 3.0f * flip, c.y + hook);
    p.lineTo (c.x + 1.0f * flip, c.y + hook);
    // The half turn on the far side, from the lower line to the upper one.
    for (int i = 1; i <= 16; ++i)
    {
        const float a = pi * (float) i / 16.0f;
        p.lineTo (c.x + (1.0f + hook * std::sin (a)) * flip, c.y + hook * std::cos (a));
    }
    p.lineTo (c.x - 5.0f * flip, c.y - hook);
    g.setColour (colours::ink);
    g.strokePath (p, PathStrokeType (1.7f, PathStrokeType::curved, PathStrokeType::rounded));

    Path head;
    head.addTriangle (c.x - 7.5f * flip, c.y - hook, c.x - 3.8f * flip, c.y - hook - 3.4f, c.x - 3.8f * flip,
                      c.y - hook + 3.4f);
    g.fillPath (head);
}

void drawPressedPad (Graphics& g, juce::Point<float> c, float size)
{
    const auto r = juce::Rectangle<float> (size, size).withCentre (c);
    g.setColour (colours::pressed);
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (colours::pressedEdge);
    g.drawRoundedRectangle (r.reduced (0.5f), 5.0f, 1.0f);
}

void drawTriangle (Graphics& g, juce::Point<float> c, bool pointsRight, float size = 4.0f)
{
    const float d = pointsRight ? 1.0f : -1.0f;
    Path t;
    t.addTriangle (c.x + size * d, c.y, c.x - size * 0.7f * d, c.y - size, c.x - size * 0.7f * d, c.y + size);
    g.setColour (colours::ink);
    g.fillPath (t);
}

// A field behind a one-line selector, with dividers before its arrow pair.
void drawField (Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colours::black.withAlpha (0.06f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.0f), 6.0f);
    g.setColour (colours::field);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (colours::fieldEdge);
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
}

void drawDivider (Graphics& g, float x, float top, float bottom)
{
    g.setColour (colours::ruleSoft);
    g.drawLine (x, top, x, bottom, 1.0f);
}

void drawGear (Graphics& g, juce::Point<float> c)
{
    Path gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 4; ++i)
    {
        const float a = 2.0f * pi * (float) i / (float) (teeth * 4) - pi / (float) (teeth * 4);
        const float r = (i % 4 == 0 || i % 4 == 1) ? 9.5f : 7.2f;
        const auto p = c.getPointOnCircumference (r, a);
        if (i == 0)
            gear.startNewSubPath (p);
        else
            gear.lineTo (p);
    }
    gear.closeSubPath();
    gear.addEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (c));
    gear.setUsingNonZeroWinding (false);
    g.setColour (colours::ink);
    g.fillPath (gear);
}

void drawSaveIcon (Graphics& g, juce::Point<float> c)
{
    const auto body = juce::Rectangle<float> (11.0f, 11.0f).withCentre (c);
    Path p;
    p.startNewSubPath (body.getX(), body.getY());
    p.lineTo (body.getRight() - 2.5f, body.getY());
    p.lineTo (body.getRight(), body.getY() + 2.5f);
    p.lineTo (body.getRight(), body.getBottom());
    p.lineTo (body.getX(), body.getBottom());
    p.closeSubPath();
    g.setColour (colours::ink);
    g.strokePath (p, PathStrokeType (1.3f, PathStrokeType::mitered));
    g.fillRect (juce::Rectangle<float> (body.getX() + 2.5f, body.getY(), 5.0f, 3.2f));
    g.fillRect (juce::Rectangle<float> (body.getX() + 2.2f, body.getBottom() - 4.5f, body.getWidth() - 4.4f, 4.5f));
}

enum class Pressed
{
    none,
    leds,
    undo,
    redo
};

// The panel, frames, rings and labels the widgets draw over; the widget
// pictures that show a pressed switch are cut from it, drawn with that switch
// pressed, so they match the panel around them.
Image drawBackground (const Fonts& fonts, Pressed pressed)
{
    using namespace layout;
    auto image = newImage (Image::RGB, editorWidth, editorHeight);
    Graphics g (image);

    // The top bar and the control column, with one seeded grain over both.
    g.setGradientFill (juce::ColourGradient (colours::barTop, 0.0f, 0.0f, colours::barBottom, 0.0f,
                                             (float) renderer.y, false));
    g.fillRect (0, 0, editorWidth, renderer.y);
    g.setGradientFill (juce::ColourGradient (colours::panelTop, 0.0f, (float) renderer.y, colours::panelBottom, 0.0f,
                                             (float) editorHeight, false));
    g.fillRect (0, renderer.y, renderer.x, editorHeight - renderer.y);

    {
        juce::Random grain (0x51a7);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < editorHeight; ++y)
            for (int x = 0; x < editorWidth; ++x)
            {
                const int d = grain.nextInt (3) - 1;
                if (x >= renderer.x && y >= renderer.y)
                    continue;
                auto* p = reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y));
                auto shift = [d] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) v + d); };
                p->setARGB (255, shift (p->getRed()), shift (p->getGreen()), shift (p->getBlue()));
            }
    }

    // The pad: the visualiser covers it; this shows until its first frame.
    g.setColour (colours::pad);
    g.fillRect (renderer.x, renderer.y, renderer.w, renderer.h);
    g.setColour (colours::padGrid);
    for (int i = 1; i < 12; ++i)
    {
        g.fillRect (renderer.x + renderer.w * i / 12, renderer.y, 1, renderer.h);
        g.fillRect (renderer.x, renderer.y + renderer.h * i / 12, renderer.w, 1);
    }
    g.setColour (colours::padAxis);
    g.fillRect (renderer.x + renderer.w / 2, renderer.y, 1, renderer.h);
    g.fillRect (renderer.x, renderer.y + renderer.h / 2, renderer.w, 1);

    // Edges between the bar, the column and the pad.
    g.setColour (colours::rule);
    g.fillRect (0, renderer.y - 1, editorWidth, 1);
    g.fillRect (renderer.x - 1, renderer.y, 1, editorHeight - renderer.y);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRect (0, 0, editorWidth, 1);

    // Top bar: the settings gear, the name, the preset and model fields.
    drawGear (g, centreOf (settingsButton));
    g.setFont (fonts.labelFont (17.0f, 0.16f));
    g.setColour (colours::ink);
    g.drawText ("QUAVIR", juce::Rectangle<float> (56.0f, 9.0f, 140.0f, 20.0f), juce::Justification::left, false);
    g.setFont (fonts.labelFont (7.0f, 0.42f));
    g.setColour (colours::labelSoft);
    g.drawText ("ORVELSTRAND", juce::Rectangle<float> (57.0f, 29.0f, 140.0f, 10.0f), juce::Justification::left, false);

    const auto preset = rectOf (presetSelector);
    drawField (g, preset.expanded (6.0f, 5.0f));
    drawSaveIcon (g, centreOf (presetSave).translated (preset.getX(), preset.getY()));
    drawDivider (g, preset.getX() + (float) presetSave.right() + 3.5f, preset.getY() - 2.0f, preset.getBottom() + 2.0f);
    drawDivider (g, preset.getX() + (float) presetPrevious.x - 4.5f, preset.getY() - 2.0f, preset.getBottom() + 2.0f);
    drawTriangle (g, centreOf (presetPrevious).translated (preset.getX(), preset.getY()), false, 3.6f);
    drawTriangle (g, centreOf (presetNext).translated (preset.getX(), preset.getY()), true, 3.6f);

    const auto model = rectOf (modelSelector);
    drawField (g, model.expanded (4.0f, 2.0f));
    drawDivider (g, model.getRight() - 36.5f, model.getY() + 3.0f, model.getBottom() - 3.0f);
    drawTriangle (g, { model.getRight() - 24.0f, model.getCentreY() }, false);
    drawTriangle (g, { model.getRight() - 8.0f, model.getCentreY() }, true);

    // The randomise group: the amount on the left quarter, Instability on the
    // right, the button in the middle and undo and redo under it.
    const auto top = centreOf (randomAmountSlider);
    const float sliderArc = arcRadius (randomAmountArc);
    drawDialTrack (g, top, -135.0f, -45.0f);
    drawDialTrack (g, top, 45.0f, 135.0f);
    drawArcTrack (g, top, sliderArc, -135.0f, -45.0f);
    drawArcTrack (g, top, sliderArc, 45.0f, 135.0f);
    for (int i = 0; i < 5; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.045f));
        g.fillEllipse (juce::Rectangle<float> (72.0f - 2.0f * (float) i, 72.0f - 2.0f * (float) i)
                           .withCentre (top.translated (0.0f, 1.5f)));
    }
    drawVerticalLabel (g, fonts.labelFont (8.5f, 0.28f), "AMOUNT", { 13.0f, top.y }, true);
    drawVerticalLabel (g, fonts.labelFont (8.5f, 0.28f), "INSTABILITY", { 180.0f, top.y }, false);

    if (pressed == Pressed::undo)
        drawPressedPad (g, centreOf (undoButton), 22.0f);
    if (pressed == Pressed::redo)
        drawPressedPad (g, centreOf (redoButton), 22.0f);
    drawUndoRedoIcon (g, undoButton, false);
    drawUndoRedoIcon (g, redoButton, true);

    // Section rules.
    for (int y : { 224, 346, 458 })
    {
        g.setColour (colours::ruleSoft);
        g.fillRect (16, y, renderer.x - 32, 1);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (16, y + 1, renderer.x - 32, 1);
    }

    // The macro knobs, their switches and names; Fluid's arc wraps Bleed's knob.
    const auto bottom = centreOf (fluidSlider);
    drawDialTrack (g, bottom, 45.0f, 135.0f);
    drawArcTrack (g, bottom, arcRadius (fluidArc), 45.0f, 135.0f);
    drawVerticalLabel (g, fonts.labelFont (8.5f, 0.28f), "FLUID", { 180.0f, bottom.y }, false);

    struct Macro
    {
        const Box& knob;
        const Box& arc;
        const Box& led;
        const char* name;
    };
    for (const Macro& m : { Macro { stressRotary, stressArc, stressLed, "STRESS" },
                            Macro { spikeRotary, spikeArc, spikeLed, "SPIKE" },
                            Macro { bleedRotary, bleedArc, bleedLed, "BLEED" } })
    {
        drawKnob (g, m.knob, m.arc);
        drawLedLink (g, m.led, m.knob);
        drawLed (g, m.led, pressed == Pressed::leds);
        drawLabel (g, fonts.labelFont (8.5f, 0.28f), m.name, { m.knob.centreX(), m.knob.centreY() + 44.0f });
    }

    return image;
}

Image crop (const Image& source, const layout::Box& b)
{
    auto out = newImage (Image::RGB, b.w, b.h);
    Graphics g (out);
    g.drawImageAt (source, -b.x, -b.y);
    return out;
}

// The randomise button's face: a dark disc with two chasing arrows around a
// warm centre, upright at angle 0.
Image drawRandomizeFace()
{
    return drawCentred (layout::randomizeImageSize, [] (Graphics& g, juce::Point<float> c) {
        const auto disc = juce::Rectangle<float> (61.0f, 61.0f).withCentre (c);

        g.setGradientFill (juce::ColourGradient (Colour (0xff4b5059), c.x - 10.0f, c.y - 22.0f, Colour (0xff17191d),
                                                 c.x + 12.0f, c.y + 28.0f, true));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        g.drawEllipse (disc.reduced (4.5f), 1.0f);

        // Two arcs of 130 degrees chasing each other clockwise.
        for (int k = 0; k < 2; ++k)
        {
            const float start = -60.0f + 180.0f * (float) k;
            const float end = start + 118.0f;
            strokeArc (g, c, 16.5f, start, end, 3.4f, colours::dot, PathStrokeType::butt);

            const float tip = toRadians (end + 14.0f);
            const float back = toRadians (end - 2.0f);
            Path head;
            head.addTriangle (c.getPointOnCircumference (16.5f, tip), c.getPointOnCircumference (11.2f, back),
                              c.getPointOnCircumference (21.8f, back));
            g.setColour (colours::dot);
            g.fillPath (head);
        }

        g.setColour (colours::accent.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (c));
        g.setColour (colours::accent);
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (c));

        // A fine mark at the rim shows the turn even where the arrows repeat.
        g.setColour (colours::accent);
        g.fillEllipse (juce::Rectangle<float> (3.4f, 3.4f).withCentre (c.getPointOnCircumference (25.5f, 0.0f)));
    });
}

// The face smeared along its turn over spanDegrees: the average of evenly
// spaced rotated copies, sampled bilinearly in premultiplied colour.
Image rotationalBlur (const Image& source, float spanDegrees)
{
    const int w = source.getWidth(), h = source.getHeight();
    auto out = newImage (Image::ARGB, w, h);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);

    auto texel = [&] (int x, int y, float* acc, float weight) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (x, y));
        acc[0] += weight * p->getAlpha();
        acc[1] += weight * p->getRed();
        acc[2] += weight * p->getGreen();
        acc[3] += weight * p->getBlue();
    };

    const int samples = 33;
    const float cx = (float) w * 0.5f, cy = (float) h * 0.5f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc[4] = { 0, 0, 0, 0 };
            for (int s = 0; s < samples; ++s)
            {
                const float a = toRadians (spanDegrees * ((float) s / (float) (samples - 1) - 0.5f));
                const float dx = (float) x + 0.5f - cx, dy = (float) y + 0.5f - cy;
                const float sx = cx + dx * std::cos (a) - dy * std::sin (a) - 0.5f;
                const float sy = cy + dx * std::sin (a) + dy * std::cos (a) - 0.5f;
                const int x0 = (int) std::floor (sx), y0 = (int) std::floor (sy);
                const float fx = sx - (float) x0, fy = sy - (float) y0;
                texel (x0, y0, acc, (1 - fx) * (1 - fy));
                texel (x0 + 1, y0, acc, fx * (1 - fy));
                texel (x0, y0 + 1, acc, (1 - fx) * fy);
                texel (x0 + 1, y0 + 1, acc, fx * fy);
            }
            auto channel = [&] (int i) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (acc[i] / (float) samples)); };
            const auto alpha = channel (0);
            auto clampToAlpha = [alpha] (juce::uint8 v) { return (juce::uint8) juce::jmin (v, alpha); };
            reinterpret_cast<juce::PixelARGB*> (dst.getPixelPointer (x, y))
                ->setARGB (alpha, clampToAlpha (channel (1)), clampToAlpha (channel (2)), clampToAlpha (channel (3)));
        }
    return out;
}

// The knob's dot: it circles the knob's centre and stays upright.
Image drawRotaryDial()
{
    return drawCentred (layout::rotaryDialSize, [] (Graphics& g, juce::Point<float> c) {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (juce::Rectangle<float> (7.4f, 7.4f).withCentre (c.translated (0.0f, 0.3f)));
        g.setColour (colours::dot);
        g.fillEllipse (juce::Rectangle<float> (5.6f, 5.6f).withCentre (c));
    });
}

// The arc sliders' thumb: a light bead with a dark rim and the accent at its heart.
Image drawSliderDial()
{
    return drawCentred (layout::sliderDialSize, [] (Graphics& g, juce::Point<float> c) {
        for (int i = 0; i < 4; ++i)
        {
            g.setColour (juce::Colours::black.withAlpha (0.06f));
            g.fillEllipse (juce::Rectangle<float> (17.0f - 2.0f * (float) i, 17.0f - 2.0f * (float) i)
                               .withCentre (c.translated (0.0f, 1.2f)));
        }
        const auto bead = juce::Rectangle<float> (13.0f, 13.0f).withCentre (c);
        g.setGradientFill (juce::ColourGradient (Colour (0xffffffff), c.x, bead.getY(), Colour (0xffd9dde4), c.x,
                                                 bead.getBottom(), false));
        g.fillEllipse (bead);
        g.setColour (colours::groove);
        g.drawEllipse (bead.reduced (0.6f), 1.2f);
        g.setColour (colours::accent);
        g.fillEllipse (juce::Rectangle<float> (4.2f, 4.2f).withCentre (c));
    });
}
} // namespace

std::vector<Picture> drawAll (juce::String& error)
{
    Fonts fonts;
    fonts.regular = loadTypeface ("DejaVuSans.ttf", error);
    fonts.bold = loadTypeface ("DejaVuSans-Bold.ttf", error);
    if (fonts.regular == nullptr || fonts.bold == nullptr)
        return {};

    std::vector<Picture> out;
    auto add = [&out] (const char* name, const Image& image) { out.push_back ({ name, encodePng (image) }); };

    add ("background.png", drawBackground (fonts, Pressed::none));
    add ("btn_led_down.png", crop (drawBackground (fonts, Pressed::leds), layout::spikeLed));
    add ("btn_undo_down.png", crop (drawBackground (fonts, Pressed::undo), layout::undoButton));
    add ("btn_redo_down.png", crop (drawBackground (fonts, Pressed::redo), layout::redoButton));

    const auto face = drawRandomizeFace();
    add ("rndm_blur_0.png", face);
    add ("rndm_blur_1.png", rotationalBlur (face, 9.0f));
    add ("rndm_blur_2.png", rotationalBlur (face, 22.0f));
    add ("rndm_blur_3.png", rotationalBlur (face, 45.0f));

    add ("rotary_dial.png", drawRotaryDial());
    add ("slider_dial.png", drawSliderDial());
    return out;
}
} // namespace artwork
