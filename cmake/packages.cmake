# The development build: the libraries of the system's Debian packages, as
# imported targets (cmake/release.cmake defines the same names for the
# release build).
find_package(nlohmann_json 3 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)   # headers only: libcurl is loaded when the first request is made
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

# libcurl's headers only (client/curl_api.cpp opens the library at run time).
add_library(ob_curl_headers INTERFACE)
target_include_directories(ob_curl_headers SYSTEM INTERFACE ${CURL_INCLUDE_DIRS})
target_link_libraries(ob_curl_headers INTERFACE ${CMAKE_DL_LIBS})
