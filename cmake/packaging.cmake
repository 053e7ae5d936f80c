# kelpo-dive's documents and its Debian package: `cmake --install` puts the
# program, its man page, the copyright file and the changelog under
# CMAKE_INSTALL_PREFIX (DESTDIR honoured); `cpack` in this build folder makes
# kelpo-dive_VERSION_ARCH.deb from the same rules. Times in the package and
# in its documents are SOURCE_DATE_EPOCH's when that is set.
set(KELPO_MAINTAINER "${KELPO_COPYRIGHT_HOLDER} <kelpo@kelpo.invalid>")
set(KELPO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelpo-dive)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(out ${CMAKE_CURRENT_BINARY_DIR}/packaging)

# The copyright file in Debian's machine-readable form, from LICENSE
# (cmake/copyright.cmake).
string(STRIP "${KELPO_LICENSE_TERMS}" body)
string(REGEX REPLACE "\n\n" "\n.\n" body "${body}")
string(REPLACE "\n" "\n " body "${body}")
set(KELPO_LICENSE_BODY " ${body}")
configure_file(${packaging}/copyright.in ${out}/copyright @ONLY)

string(TIMESTAMP KELPO_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging}/changelog.in ${out}/changelog @ONLY)
add_custom_command(
  OUTPUT ${out}/changelog.gz
  COMMAND gzip -9nc ${out}/changelog > ${out}/changelog.gz
  DEPENDS ${out}/changelog
  VERBATIM)
add_custom_target(kelpo-dive-changelog ALL DEPENDS ${out}/changelog.gz)

install(FILES ${out}/copyright ${out}/changelog.gz DESTINATION ${KELPO_DOC_DIR})

# Folders made by the install get at most the usual mode, 755, so a loose
# umask (002) gives no group-writable folder; a tighter one still narrows it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelpo-dive)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELPO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scatters phrases over a character canvas")
set(CPACK_PACKAGE_DESCRIPTION
    "kelpo-dive scatters short Japanese phrases over a character canvas along\n"
    "four strokes, each wobbling at random, and prints the result as text to\n"
    "paste into a post. It is the command-line twin of the kelpo dialog, with\n"
    "the same engine: the same settings and seed give the same text.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
