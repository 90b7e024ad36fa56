# Fails when a pattern of the tests' memory table (tests/CMakeLists.txt)
# names no test: CTest writes those it found to UNMATCHED as it reads the
# tests (cmake/test_memory.cmake).
# Run as: cmake -DUNMATCHED=<file> -P check_test_memory.cmake
if(NOT EXISTS "${UNMATCHED}")
  message(FATAL_ERROR "${UNMATCHED} is missing: CTest has not read the tests' memory")
endif()
file(READ "${UNMATCHED}" patterns)
if(NOT patterns STREQUAL "")
  message(FATAL_ERROR "patterns of the tests' memory table in tests/CMakeLists.txt that name no test:\n${patterns}")
endif()
