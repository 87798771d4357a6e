# The development build: the libraries of the system's Debian packages, as
# imported targets (cmake/release.cmake defines the same names for the
# release build).
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(PkgConfig REQUIRED)
# libyaml (C) reads the YAML profiles: several times faster than yaml-cpp on
# a large profile.
pkg_check_modules(YAML REQUIRED IMPORTED_TARGET yaml-0.1)
# utf8proc (C) gives the terminal width of each character for the tables:
# the Unicode width rules of its release, the same on every platform and in
# every locale.
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)

# The host starts the plugin for every command: each shared library less to
# load makes a measurably faster start, so these are linked from their static
# archives where the packages have them.
function(ob_prefer_static target name dirs)
  find_library(_ob_static_${name} NAMES lib${name}.a HINTS ${dirs} NO_CACHE)
  if(_ob_static_${name})
    set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${_ob_static_${name}}")
  endif()
endfunction()
ob_prefer_static(PkgConfig::YAML yaml "${YAML_LIBRARY_DIRS}")
ob_prefer_static(PkgConfig::UTF8PROC utf8proc "${UTF8PROC_LIBRARY_DIRS}")
if(NOT OB_SANITIZE AND NOT OB_FUZZ)
  get_filename_component(_ob_zlib_dir "${ZLIB_LIBRARY}" DIRECTORY)
  find_library(_ob_static_z NAMES libz.a HINTS ${_ob_zlib_dir} NO_CACHE)
  if(_ob_static_z)
    set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION "${_ob_static_z}")
    # The static archive is one configuration: drop the per-configuration paths.
    set_property(TARGET ZLIB::ZLIB PROPERTY IMPORTED_CONFIGURATIONS "")
  endif()
endif()

# libcurl, linked as in the release build. Its TLS library must be OpenSSL:
# the client hooks into libcurl's OpenSSL context to see whether the service
# closed the connection properly (client/tls_watch.cpp), which libcurl on
# another TLS library would leave unseen. Debian: libcurl4-openssl-dev.
# Linked, it loads with every command, and so do the libraries it needs
# (about thirty on Debian): start-up time paid for one way of reaching
# libcurl in every build.
pkg_check_modules(CURL_PC QUIET libcurl)
if(NOT "ssl" IN_LIST CURL_PC_STATIC_LIBRARIES)
  message(FATAL_ERROR "libcurl must be built with OpenSSL (pkg-config names its libraries: "
                      "'${CURL_PC_STATIC_LIBRARIES}'); on Debian install libcurl4-openssl-dev.")
endif()
add_library(ob_curl_headers INTERFACE)
target_link_libraries(ob_curl_headers INTERFACE CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
