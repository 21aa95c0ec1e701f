// The four header panels of the main window and the images compiled into the
// application.

#include "shell/BackButton.h"
#include "shell/FirmwareInfo.h"
#include "shell/Monitor.h"
#include "shell/PresetInfo.h"
#include "shell/QuorvelInfo.h"
#include "support/Children.h"
#include "support/MessageLoop.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Collects the text of the panel's Label children in the order childrenOf gives them, so the
// indexes used in the tests below pick labels by that order.
juce::StringArray labelTexts (juce::Component& panel)
{
    juce::StringArray texts;

    for (auto* label : childrenOf<juce::Label> (panel))
        texts.add (label->getText());

    return texts;
}

// Records a failure unless the panel holds exactly one TextButton, and returns the first one
// found.
juce::TextButton& onlyButton (juce::Component& panel)
{
    auto buttons = childrenOf<juce::TextButton> (panel);
    EXPECT_EQ (buttons.size(), 1);
    return *buttons[0];
}

// Clicks the button as a user would (the click arrives as a posted message) and
// lets it run.
void clickAndRun (juce::Button& button)
{
    button.triggerClick();
    // ASSERT_TRUE here returns from this helper and not from the calling test, so a posted click
    // that did not run is reported while the test goes on.
    ASSERT_TRUE (MessageLoop::runPosted());
}

juce::Image iconOf (juce::Component& panel) { return childrenOf<juce::ImageComponent> (panel)[0]->getImage(); }
} // namespace

TEST (HeaderPanels, SettersShowTheirTextAndTheLastCallWins)
{
    QuorvelInfo device;
    // A fresh device panel shows a fixed model name, an empty serial number and a hardware line.
    // Setting the revision to an empty string empties that whole label, prefix included.
    EXPECT_EQ (labelTexts (device), juce::StringArray ("Quorvel One", "", "HW version 2.3"));
    device.setSerialNumber ("QO1-000001");
    device.setSerialNumber ("QO1-000042");
    device.setHwRevision ("");
    EXPECT_EQ (labelTexts (device), juce::StringArray ("Quorvel One", "QO1-000042", ""));

    Monitor status;
    status.setConnectionStatusName ("Connecting...");
    status.setConnectionStatusName ("Connected");
    EXPECT_EQ (labelTexts (status), juce::StringArray ("Connected"));

    FirmwareInfo firmware;
    firmware.setFirmwareVersion ("1.4.0");
    EXPECT_EQ (labelTexts (firmware), juce::StringArray ("Firmware 1.4.0"));
    firmware.setFirmwareVersion ("");
    // Unlike the hardware revision, an empty firmware version keeps the label's prefix and its
    // trailing space.
    EXPECT_EQ (labelTexts (firmware), juce::StringArray ("Firmware "));

    PresetInfo preset;
    // The second label is the free-memory text, which stays empty until setRamFree gets a positive
    // share.
    EXPECT_EQ (labelTexts (preset), juce::StringArray ("No preset", ""));
    preset.setPresetName ("Strings & Pads");
    EXPECT_EQ (labelTexts (preset), juce::StringArray ("Strings & Pads", ""));
}

TEST (HeaderPanels, FreeMemoryShowsItsShareAndABarOfTheUsedShare)
{
    // Each case gives the share passed to setRamFree and the label text and bar state expected;
    // barValue is read only when the bar is shown.
    struct Case
    {
        int percentFree;
        const char* text;
        bool barShown;
        double barValue;
    };

    // The bar shows the used share, 100 minus the free share, held at the bar's minimum of 0: 37
    // free gives 63, and 120 free gives 0 rather than -20. Zero and negative shares hide both the
    // text and the bar.
    const Case cases[] = {
        { 37, "37% free RAM", true, 63.0 },
        { 1, "1% free RAM", true, 99.0 },
        { 100, "100% free RAM", true, 0.0 },
        { 120, "120% free RAM", true, 0.0 }, // more than all: the bar stays at its minimum
        { 0, "", false, -1.0 },              // unknown
        { -5, "", false, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.percentFree);
        PresetInfo preset;
        auto& bar = *childrenOf<juce::Slider> (preset)[0];

        // From a shown bar, so that hiding it shows too.
        preset.setRamFree (50);
        preset.setRamFree (c.percentFree);

        // Index 1 is the free-memory label, after the preset name.
        EXPECT_EQ (labelTexts (preset)[1], c.text);
        EXPECT_EQ (bar.isVisible(), c.barShown);

        if (c.barShown)
        {
            EXPECT_DOUBLE_EQ (bar.getValue(), c.barValue);
        }
    }
}

TEST (HeaderPanels, TheFreeMemoryBarIsAHiddenBarWithoutTextBoxAtFirst)
{
    PresetInfo preset;
    auto& bar = *childrenOf<juce::Slider> (preset)[0];

    EXPECT_FALSE (bar.isVisible());
    EXPECT_EQ (bar.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (bar.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (bar.getMinimum(), 0.0);
    EXPECT_EQ (bar.getMaximum(), 100.0);
    EXPECT_EQ (bar.getInterval(), 0.0);
    // This colour is read from the default LookAndFeel and not from the bar itself.
    EXPECT_EQ (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::Slider::trackColourId),
               juce::Colours::orange);
}

TEST (HeaderPanels, ConfigureIsShownOrHiddenAndUpdateEnabledOrGreyedOut)
{
    Monitor status;
    // Both panels hold one TextButton, but their setters differ: the configure button is shown or
    // hidden, and the update button is enabled or greyed out while staying visible.
    auto& configure = onlyButton (status);
    EXPECT_EQ (configure.getButtonText(), "Configure...");
    EXPECT_TRUE (configure.isVisible());

    status.setConfigureEnabled (false);
    EXPECT_FALSE (configure.isVisible());
    EXPECT_TRUE (configure.isEnabled()); // hidden, never merely disabled
    status.setConfigureEnabled (true);
    EXPECT_TRUE (configure.isVisible());

    FirmwareInfo firmware;
    auto& update = onlyButton (firmware);
    EXPECT_EQ (update.getButtonText(), "Update...");

    firmware.setUpdateEnabled (false);
    EXPECT_FALSE (update.isEnabled());
    EXPECT_TRUE (update.isVisible());
    firmware.setUpdateEnabled (true);
    EXPECT_TRUE (update.isEnabled());
}

TEST (HeaderPanels, ButtonsCallTheirCallbackOnlyWhenOneIsSet)
{
    Monitor status;
    FirmwareInfo firmware;

    // Without callbacks a click does nothing (and does not fail).
    clickAndRun (onlyButton (status));
    clickAndRun (onlyButton (firmware));

    int configureRequests = 0, updateRequests = 0;
    status.onRequestConfigure = [&] { ++configureRequests; };
    firmware.onRequestUpdate = [&] { ++updateRequests; };

    // Each click must reach only its own panel's callback, so the two counters move one at a time.
    clickAndRun (onlyButton (status));
    EXPECT_EQ (configureRequests, 1);
    EXPECT_EQ (updateRequests, 0);

    clickAndRun (onlyButton (firmware));
    EXPECT_EQ (configureRequests, 1);
    EXPECT_EQ (updateRequests, 1);
}

TEST (HeaderPanels, LayoutPlacesIconTextAndButtonWhateverTheHeight)
{
    QuorvelInfo device;
    // At 200 high the firmware button still sits at y 26, the same as in the 46-high monitor, so
    // the layout places children from the top and does not scale them with the height.
    device.setBounds (0, 0, 140, 46);
    EXPECT_EQ (childrenOf<juce::ImageComponent> (device)[0]->getBounds(), juce::Rectangle<int> (8, 5, 33, 33));
    // Labels start at x 45, four pixels right of the icon's right edge at 8 + 33 = 41, and run to
    // the panel's right edge: 45 + 95 = 140.
    EXPECT_EQ (childrenOf<juce::Label> (device)[2]->getBounds(), juce::Rectangle<int> (45, 35, 95, 15));

    Monitor status;
    status.setBounds (0, 0, 150, 46);
    // The monitor label runs from x 47 to 47 + 103 = 150, the panel's right edge; the button is 80
    // by 20 at y 26.
    EXPECT_EQ (childrenOf<juce::Label> (status)[0]->getBounds(), juce::Rectangle<int> (47, 3, 103, 15));
    EXPECT_EQ (onlyButton (status).getBounds(), juce::Rectangle<int> (52, 26, 80, 20));

    FirmwareInfo firmware;
    firmware.setBounds (0, 0, 170, 200);
    EXPECT_EQ (childrenOf<juce::ImageComponent> (firmware)[0]->getBounds(), juce::Rectangle<int> (6, 5, 36, 36));
    EXPECT_EQ (onlyButton (firmware).getBounds(), juce::Rectangle<int> (55, 26, 80, 20));

    PresetInfo preset;
    preset.setBounds (0, 0, 220, 46);
    EXPECT_EQ (childrenOf<juce::Label> (preset)[0]->getBounds(), juce::Rectangle<int> (50, 0, 170, 20));
    // The bar is 80 by 8 at y 38, so it ends at 38 + 8 = 46, on the panel's bottom edge.
    EXPECT_EQ (childrenOf<juce::Slider> (preset)[0]->getBounds(), juce::Rectangle<int> (55, 38, 80, 8));
}

TEST (HeaderPanels, EachPanelShowsItsOwnEmbeddedIcon)
{
    QuorvelInfo device;
    Monitor status;
    FirmwareInfo firmware;
    PresetInfo preset;

    struct Case
    {
        juce::Component& panel;
        int width, height;
    };

    // These sizes are those of q1_png, usb_png, firmware_png and preset_png in the embedded-image
    // cases below.
    const Case cases[] = { { device, 29, 40 }, { status, 90, 90 }, { firmware, 45, 44 }, { preset, 37, 37 } };

    for (const auto& c : cases)
    {
        const auto icon = iconOf (c.panel);
        ASSERT_TRUE (icon.isValid());
        EXPECT_EQ (icon.getWidth(), c.width);
        EXPECT_EQ (icon.getHeight(), c.height);
        // With centred placement, JUCE fits each icon inside its layout box while keeping its
        // aspect ratio, so a 90 by 90 icon in a smaller box is scaled down.
        EXPECT_EQ (childrenOf<juce::ImageComponent> (c.panel)[0]->getImagePlacement(),
                   juce::RectanglePlacement (juce::RectanglePlacement::centred));
    }
}

//==============================================================================
TEST (EmbeddedImages, AreEightRgbaPngsOfTheirSizes)
{
    struct Case
    {
        const char* name;
        const char* fileName;
        int width, height;
    };

    const Case cases[] = {
        { "back_png", "back.png", 123, 85 },
        { "q1_png", "q1.png", 29, 40 },
        { "firmware_png", "firmware.png", 45, 44 },
        { "logo_faded_128_png", "logo_faded_128.png", 128, 128 },
        { "logo_faded_512_png", "logo_faded_512.png", 512, 512 },
        { "preset_png", "preset.png", 37, 37 },
        { "usb_png", "usb.png", 90, 90 },
        { "usbConnect_png", "usbConnect.png", 45, 45 },
    };

    // This count is asserted first because the loop indexes namedResourceList by position up to 8.
    ASSERT_EQ (BinaryData::namedResourceListSize, 8);

    for (int i = 0; i < 8; ++i)
    {
        // Cases are listed in the order the resource list holds them, so list entry i and its
        // original file name are both compared with case i.
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], c.name);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]), c.fileName);

        int size = -1;
        // The -1 start lets the size check below fail if the lookup leaves size untouched.
        const auto* data = BinaryData::getNamedResource (c.name, size);
        ASSERT_NE (data, nullptr);

        // PNG signature, then the header chunk: width, height, 8 bits, colour type 6 (RGBA).
        ASSERT_GT (size, 26);
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        EXPECT_EQ (std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8), 0);
        // Width and height are the big-endian words at offsets 16 and 20, after the 8-byte
        // signature and the header chunk's length and type. Bytes 24 and 25 are the bit depth and
        // the colour type.
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16), (juce::uint32) c.width);
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 20), (juce::uint32) c.height);
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], 6);

        // Decoding through ImageCache checks the same size again, this time from the decoded image
        // rather than the raw header bytes.
        const auto image = juce::ImageCache::getFromMemory (data, size);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}

TEST (EmbeddedImages, LookupByNameFindsOnlyTheListedNames)
{
    int size = -1;
    // Lookup keys are the resource identifiers, not the file names, so "usb.png" finds nothing.
    // Each miss, including the empty and null names, sets size from -1 to 0.
    EXPECT_EQ (BinaryData::getNamedResource ("usb_png", size), BinaryData::usb_png);
    EXPECT_EQ (size, BinaryData::usb_pngSize);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("usb.png", size), nullptr);
    EXPECT_EQ (size, 0);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("no_such_png"), nullptr);
}

TEST (EmbeddedImages, PanelIconsAreWhiteOnTransparent)
{
    // back_png is held to the same white-on-transparent rule as the four panel icons.
    for (const auto* name : { "q1_png", "firmware_png", "preset_png", "usb_png", "back_png" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const auto* data = BinaryData::getNamedResource (name, size);
        const auto image = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (image.hasAlphaChannel());

        int opaque = 0, transparent = 0, coloured = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);

                // Alpha from 1 to 200 counts as neither opaque nor transparent, but such pixels
                // above 64 still count towards coloured.
                if (pixel.getAlpha() == 0)
                    ++transparent;
                else if (pixel.getAlpha() > 200)
                    ++opaque;

                // The edges' faint pixels lose their colour's precision to the alpha.
                if (pixel.getAlpha() > 64 && (pixel.getRed() < 240 || pixel.getGreen() < 240 || pixel.getBlue() < 240))
                    ++coloured;
            }

        const auto all = image.getWidth() * image.getHeight();
        // For the 37 by 37 preset icon, all = 1369, so it needs more than 68 opaque and more than
        // 456 transparent pixels.
        EXPECT_GT (opaque, all / 20);     // something is drawn
        EXPECT_GT (transparent, all / 3); // on a transparent ground
        EXPECT_EQ (coloured, 0);          // and it is white
    }
}

TEST (BackButton, ShowsTheBackKeyInAllThreeStates)
{
    BackButton button;
    // Normal, over and down images are all 123 by 85, the size of back_png in the embedded list.
    for (const auto& image : { button.getNormalImage(), button.getOverImage(), button.getDownImage() })
    {
        EXPECT_EQ (image.getWidth(), 123);
        EXPECT_EQ (image.getHeight(), 85);
    }
    EXPECT_TRUE (button.getName().isEmpty());
}
