# The Linux host build: the logic with the host platform layer.
# The desktop box module is built from the same objects as the programs.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Programs and the desktop box module side by side: a program looks for the
# module beside itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_pellory_logic()

# The terminal box: key reading, layout and drawing, the terminal's
# character set, its modes and signals, and the lock that keeps one box to a
# terminal.
# The rules every box follows before it takes an answer: arming, the gate,
# a held key's repeat, and each box's decision whether it is seen.
add_library(pellory_rules STATIC platform/Arming.cpp platform/AnswerGate.cpp
  platform/RepeatWait.cpp platform/TerminalSeen.cpp platform/DesktopSeen.cpp
  platform/WindowsSeen.cpp)
pellory_target(pellory_rules 98 PORTABLE)
target_include_directories(pellory_rules PUBLIC platform)

include(cmake/Translations.cmake)

add_library(pellory_terminal_box STATIC
  platform/terminal/KeyReader.cpp
  platform/terminal/BoxLayout.cpp
  platform/terminal/TerminalCharset.cpp
  platform/terminal/TerminalLock.cpp
  platform/terminal/TerminalModes.cpp
  platform/terminal/BoxLoop.cpp
  platform/terminal/Multiplexer.cpp
  platform/terminal/TerminalBox.cpp)
pellory_target(pellory_terminal_box 17)
target_include_directories(pellory_terminal_box PUBLIC platform
  platform/terminal)
target_link_libraries(pellory_terminal_box PUBLIC pellory_host_text
  pellory_messages pellory_rules)

include(cmake/DesktopBox.cmake)

# A program built with the given folder standing for the device's root.
function(pellory_host_program name root)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/platform/posix/MainPosix.cpp
    ${PROJECT_SOURCE_DIR}/platform/posix/PlatformPosix.cpp)
  pellory_target(${name} 17)
  target_compile_definitions(${name} PRIVATE
    PELLORY_RETURN_FILE_ROOT="${root}")
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}/platform/posix)
  target_link_libraries(${name} PRIVATE pellory_logic pellory_terminal_box
    pellory_desktop_box)
endfunction()

pellory_host_program(pellory "${RETURN_FILE_ROOT}")
include(cmake/Install.cmake)

option(PELLORY_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(PELLORY_FUZZ)
  add_subdirectory(fuzz)
endif()

if(PELLORY_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
