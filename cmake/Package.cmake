# The package a player installs: the game stripped (its debug information kept apart), the small-shadow
# plugin, the content, a desktop entry and an icon; CPack makes a .deb and a .tar.gz of it.
#   cmake --install build/default --prefix ~/.local
#   cpack --config build/default/CPackConfig.cmake -G TGZ   (or -G DEB)
# Everything a player needs is the component "game".

install(FILES ${PROJECT_SOURCE_DIR}/dist/kestrin.desktop DESTINATION share/applications COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/dist/kestrin.png DESTINATION share/icons/hicolor/128x128/apps COMPONENT game)

# Strips each installed binary at install time, after keeping its debug information in a file of its own,
# which the binary names through its .gnu_debuglink. A whole install (cmake --install) puts that file beside
# the binary, in .debug/ where debuggers look; an install of the "game" component alone (CPack's) keeps it
# in the build folder's debug/, so that the packages stay small.
set(KESTRIN_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)
function(kestrin_install_stripped relpath)
  get_filename_component(_name ${relpath} NAME)
  get_filename_component(_dir ${relpath} DIRECTORY)
  install(CODE "
    set(_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${relpath}\")
    if(NOT CMAKE_INSTALL_COMPONENT)
      set(_debugdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_dir}/.debug\")
    else()
      set(_debugdir \"${KESTRIN_DEBUG_DIR}\")
    endif()
    set(_debug \"\${_debugdir}/${_name}.debug\")
    if(EXISTS \"\${_file}\")
      file(MAKE_DIRECTORY \"\${_debugdir}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${_file}\" \"\${_debug}\" RESULT_VARIABLE _r1)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --strip-unneeded \"\${_file}\" RESULT_VARIABLE _r2)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --add-gnu-debuglink=\${_debug} \"\${_file}\"
                      RESULT_VARIABLE _r3)
      if(_r1 OR _r2 OR _r3)
        message(FATAL_ERROR \"stripping \${_file} failed (objcopy/strip: \${_r1} \${_r2} \${_r3})\")
      endif()
      message(STATUS \"Stripped: \${_file} (debug information in \${_debug})\")
    endif()
  " COMPONENT game)
endfunction()
if(CMAKE_OBJCOPY AND CMAKE_STRIP)
  kestrin_install_stripped(bin/kestrin)
  kestrin_install_stripped(lib/libREPlugin.so)
endif()

set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VENDOR "Kestrin developers")
set(CPACK_PACKAGE_CONTACT "Kestrin developers <kestrin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A first-person horror and exploration game")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB;TGZ")
# One package of the "game" component alone, in a folder of its name.
set(CPACK_COMPONENTS_ALL game)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF) # done by the install rules above, keeping the debug files
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library packages the game links, found by dpkg-shlibdeps from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageGenerators.cmake.in ${CMAKE_BINARY_DIR}/PackageGenerators.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageGenerators.cmake)
include(CPack)
