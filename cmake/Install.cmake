# Install rules, the CMake package (find_package(vorudizo) gives
# vorudizo::vorudizo), the pkg-config file and the Debian packages.
#
# Components, one Debian package each:
#   runtime      libvorudizo0      libvorudizo.so.0, the stand-in cut and form libraries and
#                                  the page-layout library (when built)
#   development  libvorudizo-dev   headers, the unversioned .so links, CMake package,
#                                  vorudizo.pc and vorudizo_layout.pc
#   tool         vorudizo-cli      the command-line tool and its manual (rules in tools/)
include(CMakePackageConfigHelpers)

set(VORUDIZO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vorudizo)

set(VORUDIZO_INSTALLED_LIBRARIES ${VORUDIZO_SHARED_LIBRARIES})
set(VORUDIZO_HEADERS vorudizo.h direvadi.h zuzezi.h)
set(VORUDIZO_PKGCONFIG_MODULES vorudizo)
if(TARGET vorudizo_layout)
  # The page-layout library, which the tool links, ships and is versioned
  # with the others.
  list(APPEND VORUDIZO_INSTALLED_LIBRARIES vorudizo_layout)
  list(APPEND VORUDIZO_HEADERS vorudizo_layout.h)
  list(APPEND VORUDIZO_PKGCONFIG_MODULES vorudizo_layout)
  set_target_properties(vorudizo_layout PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# The public headers of every library are include/, installed to the
# include folder; an exported target must name both places.
set_target_properties(${VORUDIZO_INSTALLED_LIBRARIES} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
  "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")

install(TARGETS ${VORUDIZO_INSTALLED_LIBRARIES} EXPORT vorudizoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
list(TRANSFORM VORUDIZO_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/include/)
install(FILES ${VORUDIZO_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT vorudizoTargets NAMESPACE vorudizo:: DESTINATION ${VORUDIZO_CMAKE_DIR}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vorudizoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vorudizoConfig.cmake INSTALL_DESTINATION ${VORUDIZO_CMAKE_DIR})
# Same major version, as the SONAME promises.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorudizoConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorudizoConfig.cmake ${PROJECT_BINARY_DIR}/vorudizoConfigVersion.cmake
  DESTINATION ${VORUDIZO_CMAKE_DIR} COMPONENT development)

# The pkg-config files are written at install time, so `cmake --install
# --prefix DIR` and the packages get the prefix they are installed under.
set(VORUDIZO_PC_DESCRIPTION_vorudizo "line segmentation for OCR of Asian scripts (C interface)")
set(VORUDIZO_PC_DESCRIPTION_vorudizo_layout "text blocks, direction and reading order of whole pages")
foreach(module IN LISTS VORUDIZO_PKGCONFIG_MODULES)
  install(CODE "
    set(VORUDIZO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(VORUDIZO_PC_NAME ${module})
    set(VORUDIZO_PC_DESCRIPTION \"${VORUDIZO_PC_DESCRIPTION_${module}}\")
    set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/vorudizo.pc.in\" \"${PROJECT_BINARY_DIR}/pc/${module}.pc\" @ONLY)"
    COMPONENT development)
  install(FILES ${PROJECT_BINARY_DIR}/pc/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT development)
endforeach()

# Debian packages: cpack -G DEB in a tree configured with
# -DCMAKE_INSTALL_PREFIX=/usr (so the libraries go to the multiarch folder).
set(CPACK_PACKAGE_NAME vorudizo)
set(CPACK_PACKAGE_VENDOR "VORUDIZO project")
set(CPACK_PACKAGE_CONTACT "VORUDIZO maintainers <vorudizo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "line segmentation for OCR of Asian scripts")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET vorudizo-cli)
  list(APPEND CPACK_COMPONENTS_ALL tool)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the packages' own libraries in the build folders.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
foreach(lib IN LISTS VORUDIZO_INSTALLED_LIBRARIES)
  get_target_property(dir ${lib} BINARY_DIR)
  list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${dir})
endforeach()
list(REMOVE_DUPLICATES CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
set(VORUDIZO_RUNTIME_DEPENDS "libvorudizo${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvorudizo${PROJECT_VERSION_MAJOR})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "The shared library finds the text lines of binarised page regions in\nhorizontal or vertical writing, cuts them into character segments and has\na character-cut library recognise them. This package holds it with the\nstand-in cut and form libraries it is built against.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvorudizo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ${VORUDIZO_RUNTIME_DEPENDS})
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "C headers, CMake package (find_package(vorudizo)) and pkg-config file\n(vorudizo) for hosts of the line-segmentation library.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME vorudizo-cli)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS ${VORUDIZO_RUNTIME_DEPENDS})
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "vorudizo-cli reads page images, segments them into lines and characters\nand writes what it found.")
include(CPack)
