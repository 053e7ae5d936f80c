# Tests that drive a Windows program under Wine. Each runs in a Wine prefix
# and an Xvfb display of its own (tests/wine/run-in-wine.sh).
#
#   kelpo_add_wine_test(NAME name [EACH_LOCALE | LOCALE tag] [DPI n] [TIMEOUT s]
#                       [LABELS ...] [ENVIRONMENT ...] [COST n] COMMAND ...)
#
# EACH_LOCALE: one test per ANSI code page the programs must hold up under,
# named name.tag; LOCALE tag: one test under that code page; neither: one
# test under Wine's default. DPI: the display's scale in the prefix (96,
# 100 %, unless given). COMMAND runs inside the prefix (`wine ...`, or
# a script that calls wine itself). Labels default to "wine", the timeout to
# 300 s.

# tag=locale: the ANSI code page follows LC_ALL.
set(KELPO_WINE_LOCALES "cp932=ja_JP.UTF-8" "cp1252=C.UTF-8")
set(KELPO_RUN_IN_WINE ${CMAKE_CURRENT_LIST_DIR}/../tests/wine/run-in-wine.sh)

# One test of the function below, under locale (empty: Wine's default).
macro(_kelpo_add_wine_run name locale)
  set(locale_args)
  if(NOT "${locale}" STREQUAL "")
    set(locale_args --locale ${locale})
  endif()
  if(arg_DPI)
    list(APPEND locale_args --dpi ${arg_DPI})
  endif()
  add_test(NAME ${name} COMMAND ${KELPO_RUN_IN_WINE} ${locale_args} ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${arg_LABELS}")
  if(arg_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  if(arg_COST)
    set_tests_properties(${name} PROPERTIES COST ${arg_COST})
  endif()
endmacro()

function(kelpo_add_wine_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "EACH_LOCALE" "NAME;LOCALE;DPI;TIMEOUT;COST"
                        "LABELS;ENVIRONMENT;COMMAND")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT arg_LABELS)
    set(arg_LABELS wine)
  endif()
  if(NOT arg_EACH_LOCALE AND NOT arg_LOCALE)
    _kelpo_add_wine_run(${arg_NAME} "")
    return()
  endif()
  set(found OFF)
  foreach(entry ${KELPO_WINE_LOCALES})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 tag)
    list(GET pair 1 locale)
    if(arg_EACH_LOCALE)
      _kelpo_add_wine_run(${arg_NAME}.${tag} ${locale})
    elseif(arg_LOCALE STREQUAL tag)
      _kelpo_add_wine_run(${arg_NAME} ${locale})
      set(found ON)
    endif()
  endforeach()
  if(arg_LOCALE AND NOT found)
    message(FATAL_ERROR "kelpo_add_wine_test(${arg_NAME}): no locale ${arg_LOCALE}")
  endif()
endfunction()
