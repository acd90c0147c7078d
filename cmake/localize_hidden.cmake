# SPDX-License-Identifier: MIT
# Makes the hidden symbols of a relocatable object local, in place:
#   cmake -DOBJCOPY=... -DREADELF=... -DOBJECT=... -P localize_hidden.cmake
# The signature symbols of COMDAT groups stay as they are (global, hidden):
# the final link keeps one copy of each group, dropping ours where another
# object has the same one (i386's __x86.get_pc_thunk.* helpers), and a
# reference of ours to a symbol made local would then point into the
# dropped copy. Every copy of a group is the same code, so keeping its name
# global lets no program change what the library does.
foreach(var OBJCOPY READELF OBJECT)
  if(NOT ${var})
    message(FATAL_ERROR "localize_hidden.cmake: ${var} is not set")
  endif()
endforeach()
execute_process(COMMAND ${READELF} -gW ${OBJECT} OUTPUT_VARIABLE groups RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "localize_hidden.cmake: ${READELF} -g ${OBJECT} failed")
endif()
set(keep "")
string(REGEX MATCHALL "COMDAT group section \\[ *[0-9]+\\] `[^']*' \\[[^]\n]+\\]" lines "${groups}")
foreach(line ${lines})
  string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" signature "${line}")
  list(APPEND keep --globalize-symbol=${signature})
endforeach()
# Two passes: within one, objcopy applies --localize-hidden after
# --globalize-symbol, which would undo the second.
execute_process(COMMAND ${OBJCOPY} --localize-hidden ${OBJECT} RESULT_VARIABLE status)
if(status EQUAL 0 AND keep)
  execute_process(COMMAND ${OBJCOPY} ${keep} ${OBJECT} RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "localize_hidden.cmake: ${OBJCOPY} failed on ${OBJECT}")
endif()
