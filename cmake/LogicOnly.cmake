# The code that ships to the device, alone, with the unit tests that run it
# against the recording fake platform: for building it for the device's
# processor family, where the host's terminal and desktop boxes have no use.
add_pellory_logic()

if(PELLORY_TESTS)
  # GoogleTest built for the target from Debian's sources (googletest), in
  # the language it is written in.
  set(CMAKE_CXX_STANDARD 17)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Its CMake files name the targets GTest::gtest and GTest::gtest_main.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL)
  enable_testing()
  add_subdirectory(tests)
endif()
