#include "visualiser/OglSettingsWindow.h"

#include "visualiser/ModelVisual.h"

#include "core/UntrustedInput.h"

BTN::BTN (juce::String t) : text (std::move (t)) {}

void BTN::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    if (toggled)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x54));
        g.fillRect (area);
    }

    g.setColour (juce::Colours::white);
    g.drawRect (area, 1.0f);
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}

void BTN::mouseUp (const juce::MouseEvent&)
{
    onClick();
}

//==============================================================================
SELECT::SELECT (juce::String l, int lo, int hi, int initialValue)
    : label (std::move (l)), minimum (lo), maximum (hi), value (lo)
{
    store (initialValue);
    minusButton.onClick = [this] { setValue (value - 1); };
    plusButton.onClick = [this] { setValue (value + 1); };
    addAndMakeVisible (minusButton);
    addAndMakeVisible (plusButton);
}

void SELECT::store (int v)
{
    value = juce::jlimit (minimum, maximum, v);
    shownText = label + ": " + juce::String (value);
}

void SELECT::setValue (int v)
{
    store (v);
    onChange (this, value);
    repaint();
}

void SELECT::setValueWithoutNotification (int v)
{
    store (v);
    repaint();
}

void SELECT::paint (juce::Graphics& g)
{
    const int side = getHeight();
    g.setColour (juce::Colours::white);
    g.drawText (shownText, getLocalBounds().reduced (side, 0), juce::Justification::centred, true);
    g.drawRect (getLocalBounds());
}

void SELECT::resized()
{
    const int side = getHeight();
    minusButton.setBounds (juce::Rectangle<int> (0, 0, side, side).reduced (4));
    plusButton.setBounds (juce::Rectangle<int> (getWidth() - side, 0, side, side).reduced (4));
}

void SELECT::mouseDown (const juce::MouseEvent&)
{
    valueAtDragStart = value;
}

void SELECT::mouseDrag (const juce::MouseEvent& e)
{
    // Right and up increase.
    setValue (valueAtDragStart + (e.getDistanceFromDragStartX() - e.getDistanceFromDragStartY()) / 5);
}

//==============================================================================
namespace
{
// PNG files go through the decoder that refuses damaged data; other formats
// through the framework's loaders.
juce::Image loadTextureFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (untrusted::readFile (file, (size_t) maxSceneTextureBytes, bytes).failed())
        return {};

    juce::PNGImageFormat png;
    juce::MemoryInputStream in (bytes, false);
    if (png.canUnderstand (in))
        return decodePng (bytes.getData(), bytes.getSize());

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}
} // namespace

OGL_SETTINGS_WINDOW::OGL_SETTINGS_WINDOW()
{
    setOpaque (true);
    lastTexturePath = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    fpsSelect.onChange = [this] (SELECT*, int v) {
        if (listener != nullptr)
            listener->fpsChanged (v);
    };
    passesSelect.onChange = [this] (SELECT*, int v) {
        if (listener != nullptr)
            listener->feedbackPassesChanged (juce::jlimit (1, 64, v));
    };

    for (int i = 0; i < 4; ++i)
    {
        textureButtons[i].onClick = [this, i] { chooseTexture (i + 1); };
        clearButtons[i].onClick = [this, i] {
            previews[i] = {};
            if (listener != nullptr)
                listener->textureCleared (i + 1);
            repaint();
        };
    }

    renderNextButton.onClick = [this] {
        if (listener != nullptr)
            listener->renderNextFrame();
    };
    // Both toggles start on; a click flips one and tells the listener its new state.
    const std::pair<BTN*, void (Listener::*) (bool)> toggles[] = {
        { &clearOnSwapButton, &Listener::clearOnSwapChanged }, { &showPluginButton, &Listener::showPluginChanged }
    };
    for (auto [button, operation] : toggles)
    {
        button->toggled = true;
        button->onClick = [this, button = button, operation = operation] {
            button->toggled = ! button->toggled;
            button->repaint();
            if (listener != nullptr)
                (listener->*operation) (button->toggled);
        };
    }
    clearFrameBufferButton.onClick = [this] {
        if (listener != nullptr)
            listener->clearFrameBufferRequested();
    };

    randomizeButton.onClick = [this] {
        auto& random = juce::Random::getSystemRandom();
        for (auto* s : sliders)
            s->setValue (random.nextDouble(), juce::sendNotificationAsync);
    };
    printButton.onClick = [this] { [[maybe_unused]] const auto text = slidersText(); };
    saveButton.onClick = [this] {
        if (listener != nullptr)
            listener->saveStateRequested();
    };

    for (auto* c : std::initializer_list<juce::Component*> {
             &fpsSelect, &passesSelect, &renderNextButton, &clearOnSwapButton, &showPluginButton,
             &revealFeedbackButton, &revealOutputButton, &clearFrameBufferButton,
             &randomizeButton, &printButton, &saveButton })
        addAndMakeVisible (c);

    for (int i = 0; i < 4; ++i)
    {
        addAndMakeVisible (textureButtons[i]);
        addAndMakeVisible (clearButtons[i]);
    }

    addChildComponent (spareButton);

    for (int i = 0; i < numSliders; ++i)
    {
        auto* s = sliders.add (new juce::Slider (juce::Slider::LinearBar, juce::Slider::TextBoxRight));
        s->setRange (0.0, 1.0, 0.01);
        s->setValue (0.0, juce::dontSendNotification);
        s->addListener (this);
        addAndMakeVisible (s);

        auto* l = labels.add (new juce::Label ({}, juce::String (i)));
        l->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (l);
    }

    setSize (500, 800);
}

OGL_SETTINGS_WINDOW::~OGL_SETTINGS_WINDOW()
{
    for (auto* s : sliders)
        s->removeListener (this);
}

void OGL_SETTINGS_WINDOW::showScene (int fps, int passes, bool clearOnSwap, bool showPlugin,
                                     const juce::Image* newPreviews)
{
    fpsSelect.setValueWithoutNotification (fps);
    passesSelect.setValueWithoutNotification (passes);
    clearOnSwapButton.toggled = clearOnSwap;
    showPluginButton.toggled = showPlugin;

    for (int i = 0; i < 4; ++i)
        previews[i] = newPreviews[i];

    repaint();
}

juce::String OGL_SETTINGS_WINDOW::slidersText() const
{
    juce::String text;
    for (int i = 0; i < sliders.size(); ++i)
        text << "mod_" << i << " = " << sliders[i]->getValue() << ";\n";
    return text;
}

void OGL_SETTINGS_WINDOW::sliderValueChanged (juce::Slider* s)
{
    if (listener != nullptr)
        listener->extraParamChanged (sliders.indexOf (s), (float) s->getValue());
}

void OGL_SETTINGS_WINDOW::chooseTexture (int index)
{
    pendingTextureIndex = index;
    chooser = std::make_unique<juce::FileChooser> ("Select Texture", lastTexturePath, "*");

    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) {
                              const auto file = fc.getResult();

                              if (file == juce::File() || ! file.existsAsFile())
                              {
                                  chooser.reset();
                                  return;
                              }

                              lastTexturePath = file;
                              const int i = pendingTextureIndex;
                              previews[i - 1] = loadTextureFile (file);

                              if (listener != nullptr)
                                  listener->textureSelected (i, previews[i - 1]);

                              repaint();
                          });
}

void OGL_SETTINGS_WINDOW::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    g.setColour (juce::Colours::white);
    g.drawText ("Settings", getLocalBounds().removeFromTop (32), juce::Justification::centred, false);

    for (int i = 0; i < 4; ++i)
        if (previews[i].isValid())
            g.drawImage (previews[i], textureButtons[i].getBounds().toFloat(),
                         juce::RectanglePlacement::stretchToFit);
}

void OGL_SETTINGS_WINDOW::resized()
{
    const int columnWidth = getWidth() >= 200 ? 196 : juce::jmax (0, getWidth() - 4);
    int y = 32;

    auto row = [&] (juce::Component& c, int height = 24) {
        c.setBounds (2, y + 2, columnWidth, height - 4);
        y += height;
    };

    row (fpsSelect);
    row (passesSelect);

    for (int i = 0; i < 4; ++i)
    {
        row (textureButtons[i], 128);
        clearButtons[i].setBounds (textureButtons[i].getX(), textureButtons[i].getY(), columnWidth, 36);
    }

    for (auto* c : std::initializer_list<juce::Component*> {
             &renderNextButton, &clearOnSwapButton, &showPluginButton, &revealFeedbackButton,
             &revealOutputButton, &clearFrameBufferButton, &randomizeButton, &printButton, &saveButton })
        row (*c);

    const int sliderWidth = juce::jmax (0, getWidth() - 200 - 4);
    for (int i = 0; i < sliders.size(); ++i)
    {
        const int sy = 24 + i * 24;
        sliders[i]->setBounds (200, sy + 2, sliderWidth, 20);
        labels[i]->setBounds (200, sy + 2, 50, 20);
    }
}

void OGL_SETTINGS_WINDOW::mouseDown (const juce::MouseEvent&)
{
    positionAtDragStart = getPosition();
}

void OGL_SETTINGS_WINDOW::mouseDrag (const juce::MouseEvent& e)
{
    setTopLeftPosition (positionAtDragStart + e.getOffsetFromDragStart());
}
