# SPDX-License-Identifier: MIT
# Makes the hidden symbols of a relocatable object local, in place:
#   cmake -DOBJCOPY=... -DREADELF=... -DOBJECT=... -P localize_hidden.cmake
# The signature symbols of COMDAT groups stay as they are: the final link
# keeps one copy of each group, dropping ours where another object has the
# same one (i386's __x86.get_pc_thunk.* helpers, instrumentation's
# constructors), and a reference of ours to a symbol made local would then
# point into the dropped copy. Every copy of a group is the same code, so
# such a name lets no program change what the library does. Every other
# symbol is left as it is.
cmake_minimum_required(VERSION 3.25)
foreach(var OBJCOPY READELF OBJECT)
  if(NOT ${var})
    message(FATAL_ERROR "localize_hidden.cmake: ${var} is not set")
  endif()
endforeach()
execute_process(COMMAND ${READELF} -gsW ${OBJECT} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "localize_hidden.cmake: ${READELF} -gs ${OBJECT} failed")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(signatures "")
set(hidden "")
foreach(line IN LISTS lines)
  if(line MATCHES "^COMDAT group section \\[ *[0-9]+\\] `[^']*' \\[(.+)\\]")
    list(APPEND signatures "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ +[A-Z_]+ +(GLOBAL|WEAK) +HIDDEN +([0-9]+) +([^ ]+)$")
    list(APPEND hidden "${CMAKE_MATCH_3}")
  endif()
endforeach()
set(localize "")
foreach(name IN LISTS hidden)
  if(NOT name IN_LIST signatures)
    list(APPEND localize --localize-symbol=${name})
  endif()
endforeach()
if(localize)
  execute_process(COMMAND ${OBJCOPY} ${localize} ${OBJECT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "localize_hidden.cmake: ${OBJCOPY} failed on ${OBJECT}")
  endif()
endif()
