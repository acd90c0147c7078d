# SPDX-License-Identifier: MIT
# Installs README.md into the documentation folder with its links made to
# work there: a link to a document or example that is installed points at
# its installed place, one to the public header at the installed header,
# and one to anything else (a file of the source tree alone) becomes plain
# text. Run by install(CODE) with:
#   VQ_SOURCE_DIR  the source tree
#   VQ_DOCS        the documents installed flat in the documentation folder,
#                  as source paths (docs/design.md, NEWS.md, ...)
#   VQ_EXAMPLES    the files installed in its examples/ folder, as source paths
#   VQ_DOCDIR, VQ_INCLUDEDIR  the install folders, relative to the prefix
#   VQ_BINARY_DIR  the build tree, where the installed copy is written first
set(docdir "${CMAKE_INSTALL_PREFIX}/${VQ_DOCDIR}")
file(RELATIVE_PATH to_include "${docdir}" "${CMAKE_INSTALL_PREFIX}/${VQ_INCLUDEDIR}")
file(READ "${VQ_SOURCE_DIR}/README.md" text)
# The link targets, without the "](" before them (a list element holding an
# unbalanced bracket would not split) or the ")" or "#" after.
string(REGEX MATCHALL "\\]\\([^)# ]+[)#]" links "${text}")
string(REPLACE "](" "" links "${links}")
string(REGEX REPLACE "[)#](;|$)" "\\1" links "${links}")
list(REMOVE_DUPLICATES links)
foreach(target IN LISTS links)
  if(target MATCHES "^[a-z]+:")
    continue()
  endif()
  get_filename_component(name "${target}" NAME)
  list(FIND VQ_DOCS "${target}" as_doc)
  list(FIND VQ_EXAMPLES "${target}" as_example)
  if(as_doc GREATER -1)
    set(installed "${name}")
  elseif(as_example GREATER -1)
    set(installed "examples/${name}")
  elseif(target MATCHES "^src/headers/([A-Za-z_]+\\.(h|hpp))$")
    set(installed "${to_include}/vqhash/${CMAKE_MATCH_1}")
  else()
    set(installed "")
  endif()
  string(REGEX REPLACE "[][.+*?^$()|\\\\]" "\\\\\\0" quoted "${target}")
  if(installed)
    string(REGEX REPLACE "\\]\\(${quoted}([)#])" "](${installed}\\1" text "${text}")
  else()
    # [words](target) -> words: the file is not installed.
    string(REGEX REPLACE "\\[([^]]*)\\]\\(${quoted}\\)" "\\1" text "${text}")
  endif()
endforeach()
# Written in the build tree, then installed as every other file is, so that
# the install manifest (and with it an uninstall) knows it.
file(WRITE "${VQ_BINARY_DIR}/installed-readme/README.md" "${text}")
file(INSTALL DESTINATION "${docdir}" TYPE FILE FILES "${VQ_BINARY_DIR}/installed-readme/README.md")
