# Embeds the message catalogues when the project is configured: CMake itself
# gzips each catalogue and writes the bytes as arrays into a source file of
# ob_i18n, so nothing is read from disk at run time and no program of ours
# runs during a build (a cross build needs no emulator for it).
set(OB_CATALOGUES de en_US es fr it ja_JP ko pt_BR zh_Hans zh_Hant)

set(_ob_gz_dir ${CMAKE_BINARY_DIR}/generated/catalogues)
file(MAKE_DIRECTORY ${_ob_gz_dir})
set(_ob_arrays "")
set(_ob_entries "")
set(_ob_identity "")
set(_ob_index 0)
foreach(_ob_catalogue IN LISTS OB_CATALOGUES)
  set(_ob_name ${_ob_catalogue}.json)
  set(_ob_file ${CMAKE_CURRENT_LIST_DIR}/catalogues/${_ob_name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ob_file})
  file(READ ${_ob_file} _ob_text)
  file(SIZE ${_ob_file} _ob_size)

  # The gzip wrapper's time field (bytes 4 to 7) is set to 0, so that the
  # bytes depend on the catalogue alone.
  file(ARCHIVE_CREATE OUTPUT ${_ob_gz_dir}/${_ob_name}.gz PATHS ${_ob_file}
       FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  file(READ ${_ob_gz_dir}/${_ob_name}.gz _ob_hex HEX)
  string(SUBSTRING "${_ob_hex}" 0 8 _ob_head)
  string(SUBSTRING "${_ob_hex}" 16 -1 _ob_tail)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _ob_bytes "${_ob_head}00000000${_ob_tail}")
  string(APPEND _ob_arrays "// ${_ob_name}\nconstexpr unsigned char kData${_ob_index}[] = {${_ob_bytes}};\n\n")
  string(APPEND _ob_entries "    {\"${_ob_name}\", kData${_ob_index}, {${_ob_size}u, 0644, 0}},\n")

  # A catalogue whose every translation is its id (or empty) changes no
  # message and is not unpacked at start-up. One the program cannot read is
  # not such a one: the program reads it and reports it as it always did.
  set(_ob_translates_nothing TRUE)
  string(JSON _ob_count ERROR_VARIABLE _ob_error LENGTH "${_ob_text}")
  string(JSON _ob_type ERROR_VARIABLE _ob_error TYPE "${_ob_text}")
  if(_ob_error OR NOT _ob_type STREQUAL "ARRAY")
    set(_ob_translates_nothing FALSE)
  elseif(_ob_count GREATER 0)
    math(EXPR _ob_last "${_ob_count} - 1")
    foreach(_ob_i RANGE ${_ob_last})
      string(JSON _ob_id ERROR_VARIABLE _ob_error GET "${_ob_text}" ${_ob_i} id)
      string(JSON _ob_translation ERROR_VARIABLE _ob_error2 GET "${_ob_text}" ${_ob_i} translation)
      if(_ob_error OR _ob_error2 OR
         (NOT _ob_translation STREQUAL "" AND NOT _ob_translation STREQUAL _ob_id))
        set(_ob_translates_nothing FALSE)
        break()
      endif()
    endforeach()
  endif()
  if(_ob_translates_nothing)
    string(APPEND _ob_identity "std::string_view(\"${_ob_name}\"), ")
  endif()
  math(EXPR _ob_index "${_ob_index} + 1")
endforeach()

# Written only when the text changes, so that a new configure rebuilds nothing.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/embedded_catalogues.cpp CONTENT
"// Generated when the project is configured (i18n/embed.cmake) from i18n/catalogues: do not edit.
#include \"i18n/resources.h\"

#include <initializer_list>

namespace ob::i18n {
namespace {

${_ob_arrays}constexpr AssetEntry kEntries[] = {
${_ob_entries}};

}  // namespace

std::span<const AssetEntry> EmbeddedAssets() { return kEntries; }

bool TranslatesNothing(std::string_view name) {
  for (std::string_view n : std::initializer_list<std::string_view>{${_ob_identity}}) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace ob::i18n
" @ONLY)
target_sources(ob_i18n PRIVATE ${CMAKE_BINARY_DIR}/generated/embedded_catalogues.cpp)
