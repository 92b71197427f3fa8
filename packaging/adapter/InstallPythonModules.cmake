# Run by cmake --install: puts the Python modules where Debian's python3 finds them under the
# prefix being installed to (DESTDIR is added by file(INSTALL)).
if(NOT quelvra_python_dir)
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(quelvra_python_dir lib/python3/dist-packages)
  else()
    set(quelvra_python_dir lib/python${quelvra_python_version}/dist-packages)
  endif()
endif()
file(INSTALL ${quelvra_python_modules} DESTINATION "${CMAKE_INSTALL_PREFIX}/${quelvra_python_dir}")
