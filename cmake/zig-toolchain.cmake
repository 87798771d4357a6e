# Cross-compiling with zig's clang (C, and C++ with libc++) for one target.
# scripts/release sets OB_ZIG_WRAPPERS (a folder with cc, c++, ar and ranlib
# for the target) and OB_ZIG_TRIPLE (x86_64-linux-musl, aarch64-linux-musl, ...)
# in the environment, so that CMake's try-compile projects see them too.
if(NOT DEFINED ENV{OB_ZIG_WRAPPERS} OR NOT DEFINED ENV{OB_ZIG_TRIPLE})
  message(FATAL_ERROR "zig-toolchain.cmake: OB_ZIG_WRAPPERS and OB_ZIG_TRIPLE must be set (scripts/release sets them)")
endif()
set(_ob_triple $ENV{OB_ZIG_TRIPLE})
if(_ob_triple MATCHES "^x86_64-linux")
  # Runs on the build machine: no cross-compiling, so configure checks may run their programs.
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
elseif(_ob_triple MATCHES "^aarch64-linux")
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
elseif(_ob_triple MATCHES "macos")
  set(CMAKE_SYSTEM_NAME Darwin)
elseif(_ob_triple MATCHES "windows")
  set(CMAKE_SYSTEM_NAME Windows)
endif()
set(CMAKE_C_COMPILER $ENV{OB_ZIG_WRAPPERS}/cc)
set(CMAKE_CXX_COMPILER $ENV{OB_ZIG_WRAPPERS}/c++)
set(CMAKE_AR $ENV{OB_ZIG_WRAPPERS}/ar CACHE FILEPATH "archiver")
set(CMAKE_RANLIB $ENV{OB_ZIG_WRAPPERS}/ranlib CACHE FILEPATH "ranlib")
# Libraries and headers come only from the dependency prefix, never from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
