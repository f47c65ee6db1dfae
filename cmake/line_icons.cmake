# Writes the line icons' names as a header: one constant per row of the icon table, named
# as the row names the icon, so a row there is the only step to add an icon.
#
#   cmake -DTABLE=<line-icons.tsv> -DOUTPUT=<header> -P line_icons.cmake
#
# The header is written only when its text changes, so a build after an unchanged table
# compiles nothing again.
cmake_minimum_required(VERSION 3.25)

foreach(var TABLE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "line_icons.cmake: ${var} is not set")
  endif()
endforeach()

file(STRINGS ${TABLE} lines ENCODING UTF-8)
set(body "")
set(names "")
set(codes "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line MATCHES "^[ \t]*$")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]?)\t([A-Z][A-Za-z0-9]*)(\t(.*))?$")
    message(FATAL_ERROR "${TABLE}: a row is <code point><tab><IconName><tab><use>, with no semicolon: ${line}")
  endif()
  set(code ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  set(use "${CMAKE_MATCH_4}")
  if(name IN_LIST names)
    message(FATAL_ERROR "${TABLE}: ${name} is listed twice")
  endif()
  if(code IN_LIST codes)
    message(FATAL_ERROR "${TABLE}: U+${code} is listed twice")
  endif()
  list(APPEND names ${name})
  list(APPEND codes ${code})
  if(use STREQUAL "")
    string(APPEND body "inline constexpr char32_t ${name} = 0x${code};\n")
  else()
    string(APPEND body "inline constexpr char32_t ${name} = 0x${code};  // ${use}\n")
  endif()
endforeach()

set(text "#pragma once
// Made by the build from scripts/fonts/line-icons.tsv (cmake/line_icons.cmake): edit the
// table, not this file. The code points of the line-icon font, by the icon's name:
//   AppIcons::line(LineIcon::Lock)
namespace LineIcon {

${body}
}  // namespace LineIcon
")

if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
