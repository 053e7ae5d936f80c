# Fails unless the README names the project's version wherever it states one
# ("kelpo 1.2.3.4"), and states it at least once.
#   cmake -DREADME=README.md -DVERSION=1.2.3.4 -P readme_version.cmake
file(READ "${README}" text)
string(REGEX MATCHALL "kelpo [0-9]+(\\.[0-9]+)+" stated "${text}")
if(NOT stated)
  message(FATAL_ERROR "${README} states no version; the project is kelpo ${VERSION}")
endif()
foreach(version IN LISTS stated)
  if(NOT version STREQUAL "kelpo ${VERSION}")
    message(FATAL_ERROR "${README} says \"${version}\"; the project is kelpo ${VERSION}")
  endif()
endforeach()
