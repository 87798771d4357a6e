# Embeds the message catalogues: a small host tool gzips each catalogue at
# build time and writes the bytes as arrays into a source file of ob_i18n, so
# nothing is read from disk at run time.
set(OB_CATALOGUES de en_US es fr it ja_JP ko pt_BR zh_Hans zh_Hant)
set(_ob_catalogue_files "")
foreach(_ob_catalogue IN LISTS OB_CATALOGUES)
  list(APPEND _ob_catalogue_files ${CMAKE_CURRENT_LIST_DIR}/catalogues/${_ob_catalogue}.json)
endforeach()

# A build for another system whose programs cannot run here (and have no
# emulator) is given the tool built for this machine (scripts/release).
set(OB_EMBED_CATALOGUES_TOOL "" CACHE FILEPATH "The catalogue embedding tool, built for the build machine (cross builds without an emulator)")
if(OB_EMBED_CATALOGUES_TOOL)
  set(_ob_embed_tool ${OB_EMBED_CATALOGUES_TOOL})
else()
  add_executable(ob_embed_catalogues ${CMAKE_CURRENT_LIST_DIR}/gen/embed_catalogues.cpp)
  target_include_directories(ob_embed_catalogues PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(ob_embed_catalogues PRIVATE ob_cxx_library ZLIB::ZLIB nlohmann_json::nlohmann_json)
  set(_ob_embed_tool ob_embed_catalogues)
endif()

set(_ob_embedded_source ${CMAKE_BINARY_DIR}/generated/embedded_catalogues.cpp)
add_custom_command(
  OUTPUT ${_ob_embedded_source}
  COMMAND ${_ob_embed_tool} ${_ob_embedded_source} ${_ob_catalogue_files}
  DEPENDS ${_ob_embed_tool} ${_ob_catalogue_files}
  COMMENT "Embedding the message catalogues"
  VERBATIM)
target_sources(ob_i18n PRIVATE ${_ob_embedded_source})
