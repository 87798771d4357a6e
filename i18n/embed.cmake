# Embeds the message catalogues when the project is configured: CMake itself
# reads the table of locales (locales.txt), gzips each row's catalogue and
# writes the bytes as arrays, and the rows as the table SupportedLocales(),
# into a source file of ob_i18n. So nothing is read from disk at run time and
# no program of ours runs during a build (a cross build needs no emulator for
# it).

# The table: one row per locale, "locale catalogue [alias...]" (see the top
# of locales.txt). Comment and blank lines are left out as they are read.
set(_ob_table ${CMAKE_CURRENT_LIST_DIR}/locales.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_ob_table})
file(STRINGS ${_ob_table} _ob_rows REGEX "^[ \t]*[^# \t]")
if(NOT _ob_rows)
  message(FATAL_ERROR "i18n/locales.txt has no locale.")
endif()
set(OB_CATALOGUES "")
set(_ob_alias_arrays "")
set(_ob_locales "")
set(_ob_names "")
set(_ob_row_index 0)
foreach(_ob_row IN LISTS _ob_rows)
  string(REGEX MATCHALL "[^ \t]+" _ob_fields "${_ob_row}")
  list(LENGTH _ob_fields _ob_field_count)
  if(_ob_field_count LESS 2)
    message(FATAL_ERROR "i18n/locales.txt: the row \"${_ob_row}\" needs a locale and its catalogue.")
  endif()
  list(POP_FRONT _ob_fields _ob_locale _ob_catalogue)
  # The names go into C++ string literals as they are.
  foreach(_ob_name IN ITEMS ${_ob_locale} ${_ob_fields})
    if(NOT _ob_name MATCHES "^[A-Za-z0-9_]+$")
      message(FATAL_ERROR "i18n/locales.txt: \"${_ob_name}\" in the row \"${_ob_row}\" "
                          "is not a locale name (letters, digits and _).")
    endif()
    if(_ob_name IN_LIST _ob_names)
      message(FATAL_ERROR "i18n/locales.txt: \"${_ob_name}\" names more than one locale.")
    endif()
    list(APPEND _ob_names ${_ob_name})
  endforeach()
  if(NOT _ob_catalogue MATCHES "^[A-Za-z0-9_]+\\.json$")
    message(FATAL_ERROR "i18n/locales.txt: the catalogue \"${_ob_catalogue}\" of ${_ob_locale} "
                        "is not a file name ending in .json.")
  endif()
  if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/catalogues/${_ob_catalogue})
    message(FATAL_ERROR "i18n/locales.txt: the catalogue of ${_ob_locale}, "
                        "i18n/catalogues/${_ob_catalogue}, does not exist.")
  endif()
  list(APPEND OB_CATALOGUES ${_ob_catalogue})
  if(_ob_fields)
    list(JOIN _ob_fields "\", \"" _ob_alias_list)
    string(APPEND _ob_alias_arrays
           "constexpr std::string_view kAliases${_ob_row_index}[] = {\"${_ob_alias_list}\"};\n")
    string(APPEND _ob_locales "    {\"${_ob_locale}\", \"${_ob_catalogue}\", kAliases${_ob_row_index}},\n")
  else()
    string(APPEND _ob_locales "    {\"${_ob_locale}\", \"${_ob_catalogue}\", {}},\n")
  endif()
  math(EXPR _ob_row_index "${_ob_row_index} + 1")
endforeach()
# Each file once, in the order of its name: the store is searched by name.
list(REMOVE_DUPLICATES OB_CATALOGUES)
list(SORT OB_CATALOGUES)

set(_ob_gz_dir ${CMAKE_BINARY_DIR}/generated/catalogues)
file(MAKE_DIRECTORY ${_ob_gz_dir})
set(_ob_arrays "")
set(_ob_entries "")
set(_ob_identity "")
set(_ob_index 0)
foreach(_ob_name IN LISTS OB_CATALOGUES)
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
"// Generated when the project is configured (i18n/embed.cmake) from
// i18n/locales.txt and i18n/catalogues: do not edit.
#include \"i18n/i18n.h\"
#include \"i18n/resources.h\"

#include <initializer_list>

namespace ob::i18n {
namespace {

${_ob_alias_arrays}
constexpr Locale kLocales[] = {
${_ob_locales}};

${_ob_arrays}constexpr AssetEntry kEntries[] = {
${_ob_entries}};

}  // namespace

std::span<const Locale> SupportedLocales() { return kLocales; }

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
