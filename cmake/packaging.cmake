# Debian packages of what is installed, one per install component, laid out
# as Debian lays out a library with its commands:
#   zobrix          the commands and their manual pages
#   libzobrix1      the shared library (SOVERSION 1)
#   libzobrix-dev   the header, the static library, the CMake package and
#                   the pkg-config file
#   python3-zobrix  the Python module
# Made with cpack -G DEB in a build configured with -DCMAKE_INSTALL_PREFIX=/usr
# (tools/package_check.sh makes, checks and installs them).

# Each package has its copyright file and its changelog in
# /usr/share/doc/PACKAGE. They are installed only into the packages, not by
# a plain cmake --install.
set(ZOBRIX_DEB_REVISION 1)
set(ZOBRIX_DEB_VERSION ${PROJECT_VERSION}-${ZOBRIX_DEB_REVISION})
set(ZOBRIX_DEB_PACKAGES commands zobrix library libzobrix1 development libzobrix-dev)
if(TARGET zobrix_python)
  list(APPEND ZOBRIX_DEB_PACKAGES python python3-zobrix)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
if(ZOBRIX_GZIP AND NOT WIN32)
  add_custom_command(OUTPUT ${changelog}.gz
    COMMAND ${ZOBRIX_GZIP} -9nc ${changelog} > ${changelog}.gz
    DEPENDS ${changelog})
  add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
  set(changelog ${changelog}.gz)
endif()
while(ZOBRIX_DEB_PACKAGES)
  list(POP_FRONT ZOBRIX_DEB_PACKAGES component package)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
endwhile()

set(CPACK_PACKAGE_NAME zobrix)
set(CPACK_PACKAGE_VENDOR "The ZOBRIX developers")
set(CPACK_PACKAGE_CONTACT "The ZOBRIX developers <developers@zobrix.example.org>")
# Each package's description is its own, synopsis first: no summary for
# them all, which CPack would put before each.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL commands library development)
if(TARGET zobrix_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZOBRIX_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies on the system's libraries are read off the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_COMMANDS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_COMMANDS_DESCRIPTION "polygon models to triangle lists, cut the same on every platform
The commands zobrix (a polygon model to a triangle file), zobrix-import (a
standard OBJ file into the model dialect zobrix reads), zobrix-triangulate (a
standard OBJ file with every face cut as zobrix cuts it, everything else
kept) and zobrix-view (a triangle file drawn as an SVG picture), with their
manual pages.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The package of the shared library tells which package gives its SONAME
# (shlibs), and the system's library cache is brought up to date by a
# trigger. The shlibs file is written here, not by CPack, which would look
# for a SONAME in the Python module too.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/shlibs.in ${PROJECT_BINARY_DIR}/debian/shlibs @ONLY)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/shlibs ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "polygons cut into triangles, the same bits everywhere - library
The shared library of ZOBRIX: polygons in three dimensions cut into
triangles by ear clipping, bit for bit the same on every platform.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzobrix1 (= ${ZOBRIX_DEB_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "polygons cut into triangles, the same bits everywhere - development files
The header <zobrix/zobrix.h>, the static library, the CMake package
(find_package(zobrix)) and the pkg-config file of the ZOBRIX library.")

if(TARGET zobrix_python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for one Python version and needs numpy.
  math(EXPR python_next "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${python_next}), python3-numpy")
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION "polygons cut into triangles, the same bits everywhere - Python 3
The Python module zobrix: the functions of the ZOBRIX library, with numpy
arrays, and the command's whole run. With it, the Blender add-on
Triangulate (ZOBRIX), which cuts a mesh as zobrix-triangulate cuts its
OBJ export.")
  # The add-on is of use with Debian's Blender, which finds it in its system add-ons.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS blender)
endif()
include(CPack)
