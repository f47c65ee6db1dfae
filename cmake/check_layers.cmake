# cmake -DROOT=<source dir> -DSTAMP=<file> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
# Fails when a source includes a header of a target its own target does not use
# (layers.cmake). Every form counts: "quoted" and <angled>, a path from an include root
# ("core/...", "platform/...") and one relative to the file ("../../features/..."). Each
# include is resolved as the compiler resolves it: a quoted one first beside the including
# file, then (both forms) under src/ and the project root, the include roots of every
# target. What resolves outside src/ and platform/ (Qt, the standard library) is the
# link line's business: a non-UI target has no Qt Widgets to find.
#
# Also fails on a circle of includes between two features: the data (providers/ and
# services/) or the screens of one including the other's while the other's include it
# back. The targets' uses run one way, but one target can hold two features' folders
# (the ledger), where only the files tell.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

function(varnok_feature_part path out)
  set(part "")
  if(path MATCHES "^src/features/([^/]+)/(providers|services)/")
    set(part "${CMAKE_MATCH_1}_data")
  elseif(path MATCHES "^src/features/([^/]+)/")
    set(part "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${part}" PARENT_SCOPE)
endfunction()

file(GLOB feature_dirs LIST_DIRECTORIES true RELATIVE ${ROOT}/src/features ${ROOT}/src/features/*)
set(features "")
foreach(dir IN LISTS feature_dirs)
  if(IS_DIRECTORY ${ROOT}/src/features/${dir})
    list(APPEND features ${dir})
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/platform/*.h
     ${ROOT}/platform/*.cpp)
# The _data targets that exist (a feature's screens use their own).
set(VARNOK_DATA_TARGETS "")
foreach(file IN LISTS sources)
  varnok_target_of("${file}" target)
  if(target MATCHES "_data$" AND NOT target IN_LIST VARNOK_DATA_TARGETS)
    list(APPEND VARNOK_DATA_TARGETS ${target})
  endif()
endforeach()

set(problems "")
set(refused "")
set(feature_edges "")
foreach(file IN LISTS sources)
  varnok_target_of("${file}" from)
  if(from STREQUAL "")
    continue()
  endif()
  if(NOT DEFINED reach_${from})
    varnok_reachable(${from} "${features}" reach_${from})
  endif()
  get_filename_component(dir ${ROOT}/${file} DIRECTORY)
  varnok_includes(${ROOT}/${file} includes)
  foreach(include IN LISTS includes)
    varnok_include_parts("${include}" form header)
    varnok_resolve_include("${include}" ${dir} resolved ${ROOT}/src ${ROOT})
    if(resolved STREQUAL "")
      continue()
    endif()
    file(RELATIVE_PATH to_file ${ROOT} ${resolved})
    varnok_refused_include("${file}" "${to_file}" refused_why)
    if(refused_why)
      string(APPEND refused "\n  ${file}: includes ${to_file}: ${refused_why}")
    endif()
    varnok_feature_part("${file}" from_part)
    varnok_feature_part("${to_file}" to_part)
    string(REGEX REPLACE "_data$" "" from_feature "${from_part}")
    string(REGEX REPLACE "_data$" "" to_feature "${to_part}")
    if(from_part AND to_part AND NOT from_feature STREQUAL to_feature AND NOT DEFINED edge_${from_part}_${to_part})
      set(edge_${from_part}_${to_part} "${file} includes ${to_file}")
      list(APPEND feature_edges "${from_part};${to_part}")
    endif()
    varnok_target_of("${to_file}" to)
    if(to STREQUAL "" OR to IN_LIST reach_${from})
      continue()
    endif()
    if(form STREQUAL "\"")
      set(shown "\"${header}\"")
    else()
      set(shown "<${header}>")
    endif()
    string(APPEND problems "\n  ${file} (${from}): includes ${shown}, which is ${to_file} (${to})")
  endforeach()
endforeach()

if(refused)
  message(FATAL_ERROR "Refused includes (VARNOK_REFUSED_INCLUDES in cmake/layers.cmake):${refused}")
endif()
set(circles "")
while(feature_edges)
  list(POP_FRONT feature_edges a b)
  if(DEFINED edge_${b}_${a} AND a STRLESS b)
    string(APPEND circles "\n  ${edge_${a}_${b}}, while ${edge_${b}_${a}}")
  endif()
endwhile()

if(problems)
  message(FATAL_ERROR "Includes of targets that the including target does not use (cmake/layers.cmake):${problems}\n"
                      "Move the code to a target both may use, or declare the use in cmake/layers.cmake.")
endif()
if(circles)
  message(FATAL_ERROR "Features that include each other:${circles}\n"
                      "Let one of the two include the other, never both: move what both need below them.")
endif()
file(TOUCH ${STAMP})
