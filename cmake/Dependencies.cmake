# Debian's packages, installed by scripts/bootstrap.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ODE REQUIRED IMPORTED_TARGET ode)   # Debian's ODE is double precision
find_package(DevIL REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(PNG REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(Threads REQUIRED)
if(PV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(PV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# FindDevIL gives variables; give it targets where the module does not.
if(NOT TARGET DevIL::IL)
  add_library(DevIL::IL UNKNOWN IMPORTED)
  set_target_properties(DevIL::IL PROPERTIES IMPORTED_LOCATION "${IL_LIBRARIES}"
                        INTERFACE_INCLUDE_DIRECTORIES "${IL_INCLUDE_DIR}")
endif()
if(NOT TARGET DevIL::ILU)
  add_library(DevIL::ILU UNKNOWN IMPORTED)
  set_target_properties(DevIL::ILU PROPERTIES IMPORTED_LOCATION "${ILU_LIBRARIES}"
                        INTERFACE_INCLUDE_DIRECTORIES "${IL_INCLUDE_DIR}")
endif()
