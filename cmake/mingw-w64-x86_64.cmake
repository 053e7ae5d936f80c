# Cross build for 64-bit Windows with mingw-w64 (posix threading variant).
# Executables run through Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELPO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELPO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELPO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELPO_MINGW_PREFIX}-windres)
# Every program and DLL carries its runtime: a Wine prefix holds no mingw DLL.
# A link option rather than the linker flags' initial values, which a build
# folder configured before would not take.
add_link_options(-static)

set(CMAKE_FIND_ROOT_PATH /usr/${KELPO_MINGW_PREFIX})
# Programs (wine, the host compiler for build-time generators) come from the
# build machine; libraries and headers from the target's root.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every test that runs a built program (add_test with a target) gets a Wine
# prefix of its own, made and removed by run-in-wine.sh.
find_program(KELPO_WINE NAMES wine)
if(KELPO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run-in-wine.sh ${KELPO_WINE})
endif()
