# SPDX-License-Identifier: MIT
# Writes one pkg-config file at install time, for the prefix actually
# installed to (cmake --install --prefix may differ from the configured
# one). Input: VQ_PC_TEMPLATE, VQ_PC_NAME, VQ_PC_VERSION, VQ_PC_BINARY_DIR,
# VQ_PC_LIBDIR and VQ_PC_INCLUDEDIR (each relative to the prefix or
# absolute, as GNUInstallDirs gives them).
#
# The folders are written normalised: a folder under the prefix as
# ${prefix}/..., any other as it stands, never with "..", so that
# pkg-config recognises the system folders and leaves them off link lines.
set(prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(NORMAL_PATH prefix)
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
foreach(kind LIBDIR INCLUDEDIR)
  set(dir "${VQ_PC_${kind}}")
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${prefix}/${dir}")
  endif()
  cmake_path(NORMAL_PATH dir)
  string(REGEX REPLACE "(.)/$" "\\1" dir "${dir}")
  set(VQ_PC_FULL_${kind} "${dir}")
  string(FIND "${dir}/" "${prefix}/" at)
  if(at EQUAL 0 AND NOT prefix STREQUAL "/")
    string(LENGTH "${prefix}" skip)
    string(SUBSTRING "${dir}" ${skip} -1 rest)
    set(dir "\${prefix}${rest}")
  endif()
  set(VQ_PC_${kind}_VALUE "${dir}")
endforeach()
# An installed library is found through the loader's own paths.
set(VQ_PC_RPATH "")
# One folder per install target, so that installs to different prefixes can
# run at once.
string(MD5 target "$ENV{DESTDIR}${prefix}")
set(out "${VQ_PC_BINARY_DIR}/pkgconfig-install/${target}/${VQ_PC_NAME}.pc")
configure_file("${VQ_PC_TEMPLATE}" "${out}" @ONLY)
file(INSTALL "${out}" DESTINATION "${VQ_PC_FULL_LIBDIR}/pkgconfig")
