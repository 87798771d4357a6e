# The release build: every library linked statically from the prefix that
# scripts/release builds (OB_DEPS_PREFIX), with zig as the compiler
# (cmake/zig-toolchain.cmake). Sets the same names the development build
# gets from the system's packages.
if(NOT OB_DEPS_PREFIX OR NOT EXISTS "${OB_DEPS_PREFIX}/lib/libcurl.a")
  message(FATAL_ERROR "OB_RELEASE needs OB_DEPS_PREFIX: the folder scripts/release builds the static libraries into")
endif()
if(OB_SANITIZE)
  message(FATAL_ERROR "OB_RELEASE and OB_SANITIZE exclude each other")
endif()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${OB_DEPS_PREFIX}/include")

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${OB_DEPS_PREFIX}/lib/libz.a"
  INTERFACE_INCLUDE_DIRECTORIES "${OB_DEPS_PREFIX}/include")

# The names cmake/packages.cmake gets from pkg-config.
add_library(PkgConfig::YAML STATIC IMPORTED)
set_target_properties(PkgConfig::YAML PROPERTIES
  IMPORTED_LOCATION "${OB_DEPS_PREFIX}/lib/libyaml.a"
  INTERFACE_INCLUDE_DIRECTORIES "${OB_DEPS_PREFIX}/include")
add_library(PkgConfig::UTF8PROC STATIC IMPORTED)
set_target_properties(PkgConfig::UTF8PROC PROPERTIES
  IMPORTED_LOCATION "${OB_DEPS_PREFIX}/lib/libutf8proc.a"
  INTERFACE_INCLUDE_DIRECTORIES "${OB_DEPS_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)

# libcurl is linked, not loaded at the first request: with no shared library
# to open, linking costs nothing at start-up.
add_library(ob_curl_headers INTERFACE)
target_include_directories(ob_curl_headers SYSTEM INTERFACE "${OB_DEPS_PREFIX}/include")
target_compile_definitions(ob_curl_headers INTERFACE CURL_STATICLIB)
target_link_libraries(ob_curl_headers INTERFACE "${OB_DEPS_PREFIX}/lib/libcurl.a"
  "${OB_DEPS_PREFIX}/lib/libssl.a" "${OB_DEPS_PREFIX}/lib/libcrypto.a" ZLIB::ZLIB)

# Same bytes from any checkout: no build paths in the binary, no symbols.
target_compile_options(ob_release_options INTERFACE -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
  -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SYSTEM_NAME OR CMAKE_SYSTEM_NAME STREQUAL CMAKE_HOST_SYSTEM_NAME)
  target_link_options(ob_release_options INTERFACE -static -s)
else()
  target_link_options(ob_release_options INTERFACE -s)
endif()

# Windows: what OpenSSL and curl take from the system (Winsock, the
# certificate store, the random source); libyaml's header declares its
# functions for a static library only when told; and stat/fstat report sizes
# beyond 2 GiB only in their 64-bit form (a download resumed onto a larger
# file must see its real size).
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  target_link_libraries(ob_curl_headers INTERFACE ws2_32 crypt32 bcrypt advapi32 user32)
  set_property(TARGET PkgConfig::YAML APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS YAML_DECLARE_STATIC)
  target_compile_definitions(ob_release_options INTERFACE _FILE_OFFSET_BITS=64)
endif()
