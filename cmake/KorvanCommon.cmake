# What the native build (the top CMakeLists.txt) and the WebAssembly build
# (web/CMakeLists.txt) share, included right after project():
#   - the C++ standard and the default build type;
#   - the extended type's backend, KORVAN_EXTENDED_BACKEND (native or software),
#     chosen by the cache entry KORVAN_EXTENDED;
#   - korvan::version, the header with the project version for --version;
#   - korvan_build_flags, the warnings and floating-point settings of our own targets.
include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# The extended type: the compiler's long double where it is the 80-bit
# format, a software implementation of the same format everywhere else.
set(KORVAN_EXTENDED auto CACHE STRING "Extended-precision backend: auto, native or software")
set_property(CACHE KORVAN_EXTENDED PROPERTY STRINGS auto native software)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
  #include <limits>
  static_assert(std::numeric_limits<long double>::digits == 64 &&
                std::numeric_limits<long double>::max_exponent == 16384, \"\");
  int main() { return 0; }" KORVAN_HAS_EXTENDED_LONG_DOUBLE)
if(KORVAN_EXTENDED STREQUAL "auto")
  if(KORVAN_HAS_EXTENDED_LONG_DOUBLE)
    set(KORVAN_EXTENDED_BACKEND native)
  else()
    set(KORVAN_EXTENDED_BACKEND software)
  endif()
elseif(KORVAN_EXTENDED STREQUAL "native")
  if(NOT KORVAN_HAS_EXTENDED_LONG_DOUBLE)
    message(FATAL_ERROR
      "KORVAN_EXTENDED=native: this compiler's long double is not the 80-bit extended format "
      "(64-bit significand, 15-bit exponent). Use KORVAN_EXTENDED=software or auto.")
  endif()
  set(KORVAN_EXTENDED_BACKEND native)
elseif(KORVAN_EXTENDED STREQUAL "software")
  set(KORVAN_EXTENDED_BACKEND software)
else()
  message(FATAL_ERROR "KORVAN_EXTENDED must be auto, native or software, not '${KORVAN_EXTENDED}'")
endif()
message(STATUS "Extended-precision backend: ${KORVAN_EXTENDED_BACKEND}")

# The version for --version and the packages.
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvan_version.h.in
  ${CMAKE_BINARY_DIR}/generated/korvan_version.h @ONLY)
add_library(korvan_version INTERFACE)
add_library(korvan::version ALIAS korvan_version)
target_include_directories(korvan_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# Warnings and floating-point settings for our own targets.
add_library(korvan_build_flags INTERFACE)
target_compile_options(korvan_build_flags INTERFACE -Wall -Wextra -ffp-contract=off)
