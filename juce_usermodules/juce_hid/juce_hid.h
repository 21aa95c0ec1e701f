/*******************************************************************************
 The block below describes the module to the framework's build tools.

 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 juce_hid
  vendor:             quorvel
  version:            1.0.0
  name:               USB HID layer
  description:        Finds, opens and writes to USB HID devices through libusb-0.1.
  license:            Proprietary
  minimumCppStandard: 17

  dependencies:       juce_core, juce_events

 END_JUCE_MODULE_DECLARATION

*******************************************************************************/

#pragma once
#define JUCE_HID_H_INCLUDED

// The module does not link libusb-0.1 itself: the application links the
// library, the tests link a double of the functions the layer uses.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "hid/hidapi.h"
#include "hid/juce_hid.h"
