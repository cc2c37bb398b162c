# GeographicLib's C++ library (Debian: libgeographiclib-dev) as the INTERFACE target
# zavcalc_geographiclib, for the tool's --compare and the benchmarks. Debian ships a
# pkg-config file and a Find module outside CMake's default module path; plain
# find_path/find_library works everywhere. ZAVCALC_GEOGRAPHICLIB_FOUND says whether
# it was found.
find_path(GeographicLib_INCLUDE_DIR GeographicLib/Geodesic.hpp)
find_library(GeographicLib_LIBRARY NAMES GeographicLib Geographic)
if(GeographicLib_INCLUDE_DIR AND GeographicLib_LIBRARY)
  set(ZAVCALC_GEOGRAPHICLIB_FOUND TRUE)
  # Each folder that uses it includes this file; the target is made once.
  if(NOT TARGET zavcalc_geographiclib)
    add_library(zavcalc_geographiclib INTERFACE)
    target_include_directories(zavcalc_geographiclib SYSTEM INTERFACE ${GeographicLib_INCLUDE_DIR})
    target_link_libraries(zavcalc_geographiclib INTERFACE ${GeographicLib_LIBRARY})
  endif()
else()
  set(ZAVCALC_GEOGRAPHICLIB_FOUND FALSE)
endif()
