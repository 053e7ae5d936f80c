# The copyright line, once: LICENSE's "Copyright (c) YEAR HOLDER". The About
# box and the version block of kelpo.exe, the Debian package's copyright
# file and maintainer, and the Windows zip's read-me all take it from here
# (scripts/dist.sh reads the same line).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE KELPO_LICENSE)
if(NOT KELPO_LICENSE MATCHES "Copyright \\(c\\) (([0-9]+) ([^\n]+))\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\" followed by the licence text")
endif()
set(KELPO_COPYRIGHT ${CMAKE_MATCH_1})         # 2026 the kelpo team
set(KELPO_COPYRIGHT_HOLDER ${CMAKE_MATCH_3})  # the kelpo team
set(KELPO_LICENSE_TERMS ${CMAKE_MATCH_4})     # the licence below the line
