# Programs that do not depend on where or when they were built: no source or
# build folder in them (a file name in an assertion or in debug data), and no
# link time in kelpo.exe's header.
if(NOT MSVC)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
endif()
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
