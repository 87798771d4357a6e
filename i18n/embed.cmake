# Embeds the message catalogues: a small host tool gzips each catalogue at
# build time and writes the bytes as arrays into a source file of ob_i18n, so
# nothing is read from disk at run time.
set(OB_CATALOGUES de en_US es fr it ja_JP ko pt_BR zh_Hans zh_Hant)
set(_ob_catalogue_files "")
foreach(_ob_catalogue IN LISTS OB_CATALOGUES)
  list(APPEND _ob_catalogue_files ${CMAKE_CURRENT_LIST_DIR}/catalogues/${_ob_catalogue}.json)
endforeach()

add_executable(ob_embed_catalogues ${CMAKE_CURRENT_LIST_DIR}/gen/embed_catalogues.cpp)
target_link_libraries(ob_embed_catalogues PRIVATE ZLIB::ZLIB)

set(_ob_embedded_source ${CMAKE_BINARY_DIR}/generated/embedded_catalogues.cpp)
add_custom_command(
  OUTPUT ${_ob_embedded_source}
  COMMAND ob_embed_catalogues ${_ob_embedded_source} ${_ob_catalogue_files}
  DEPENDS ob_embed_catalogues ${_ob_catalogue_files}
  COMMENT "Embedding the message catalogues"
  VERBATIM)
target_sources(ob_i18n PRIVATE ${_ob_embedded_source})
