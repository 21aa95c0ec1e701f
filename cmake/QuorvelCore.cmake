# quorvel_core: every class of the application in one static library, with the
# JUCE modules compiled into it exactly once. Executables link this library only;
# they get the modules' include paths and definitions through its interface, and
# bring their own libusb-0.1 (the real one for the application, the test double
# for the tests).

set (QUORVEL_JUCE_MODULES
     juce::juce_core
     juce::juce_events
     juce::juce_data_structures
     juce::juce_graphics
     juce::juce_gui_basics
     juce::juce_audio_basics
     juce::juce_audio_devices)

set (QUORVEL_JUCE_DEFINITIONS
     JUCE_MODAL_LOOPS_PERMITTED=1
     JUCE_STANDALONE_APPLICATION=1
     JUCE_ALSA=1
     JUCE_JACK=0
     JUCE_WEB_BROWSER=0
     JUCE_USE_CURL=0
     JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
     JUCE_DISPLAY_SPLASH_SCREEN=0
     JUCE_REPORT_APP_USAGE=0
     # A debug build would print every X error the framework meets and handles
     # (a display without a window manager lacks atoms it asks for), in pieces
     # that land in the middle of other threads' trace lines.
     JUCE_DEBUG_XERRORS=0
     JUCE_APPLICATION_NAME_STRING="Quorvel One Console"
     JUCE_APPLICATION_VERSION_STRING="1.0.0")

# The own-code warning level; JUCE's module sources are compiled without it.
function (quorvel_own_code_warnings target)
    target_compile_options (${target} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
        $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
endfunction()

set (QUORVEL_USER_MODULES)
if (EXISTS "${PROJECT_SOURCE_DIR}/juce_usermodules/juce_hid/juce_hid.h")
    juce_add_module ("${PROJECT_SOURCE_DIR}/juce_usermodules/juce_hid")
    list (APPEND QUORVEL_USER_MODULES juce_hid)
    # Our own module: compiled at the own-code warning level.
    file (GLOB QUORVEL_HID_SOURCES "${PROJECT_SOURCE_DIR}/juce_usermodules/juce_hid/juce_hid*.c*")
    set_source_files_properties (${QUORVEL_HID_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
endif()

file (GLOB_RECURSE QUORVEL_SOURCES CONFIGURE_DEPENDS
      "${PROJECT_SOURCE_DIR}/Source/*.cpp"
      "${PROJECT_SOURCE_DIR}/Source/*.h")
list (REMOVE_ITEM QUORVEL_SOURCES "${PROJECT_SOURCE_DIR}/Source/Main.cpp")

# The embedded images, in the order of BinaryData::namedResourceList.
set (QUORVEL_RESOURCES)
foreach (image IN ITEMS back q1 firmware logo_faded_128 logo_faded_512 preset usb usbConnect)
    if (EXISTS "${PROJECT_SOURCE_DIR}/resources/${image}.png")
        list (APPEND QUORVEL_RESOURCES "${PROJECT_SOURCE_DIR}/resources/${image}.png")
    endif()
endforeach()
if (QUORVEL_RESOURCES)
    juce_add_binary_data (quorvel_resources HEADER_NAME BinaryData.h NAMESPACE BinaryData
                          SOURCES ${QUORVEL_RESOURCES})
    set_target_properties (quorvel_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()

add_library (quorvel_core STATIC ${QUORVEL_SOURCES})
target_include_directories (quorvel_core PUBLIC "${PROJECT_SOURCE_DIR}/Source")
target_compile_definitions (quorvel_core PUBLIC ${QUORVEL_JUCE_DEFINITIONS})

# The modules' sources go into this library; their usage requirements are passed
# on by hand so that nothing downstream compiles them a second time.
foreach (module IN LISTS QUORVEL_JUCE_MODULES QUORVEL_USER_MODULES)
    target_link_libraries (quorvel_core PRIVATE ${module})
    target_include_directories (quorvel_core INTERFACE
        $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions (quorvel_core INTERFACE
        $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_link_libraries (quorvel_core PRIVATE
    juce::juce_recommended_config_flags
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

if (TARGET quorvel_resources)
    target_link_libraries (quorvel_core PUBLIC quorvel_resources)
endif()

set_source_files_properties (${QUORVEL_SOURCES} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
