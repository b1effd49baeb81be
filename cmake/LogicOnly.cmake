# The code that ships to the device, alone, with the unit tests that run it
# against the recording fake platform: for building it for the device's
# processor family, where the host's terminal and desktop boxes have no use.
add_compile_options(-Wall -Wextra)
add_pellory_logic()
# As the device's compilers take it: no exceptions, no RTTI. C++11 only for
# char16_t, the host's UTF-16 unit.
set_target_properties(pellory_logic PROPERTIES CXX_STANDARD 11
  CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
target_compile_options(pellory_logic PRIVATE -fno-exceptions -fno-rtti)

if(PELLORY_TESTS)
  # GoogleTest built for the target from Debian's sources (googletest).
  set(CMAKE_CXX_STANDARD 17)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Its CMake files name the targets GTest::gtest and GTest::gtest_main.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL)
  enable_testing()
  add_subdirectory(tests)
endif()
