# Cross build for 64-bit Windows with Qt: qtbase itself and the programs built on it. As
# cmake/mingw-w64-x86_64.cmake, but with MinGW's runtime as DLLs (libstdc++, libgcc,
# winpthread) beside the programs, shared by them and the Qt DLLs, so that one C++ runtime
# is loaded per process.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "")
# The Qt built for MinGW (scripts/build-qt-mingw.sh) lies outside the MinGW root; its packages
# are searched there too. An environment variable, so that CMake's own test builds see it.
if(DEFINED ENV{AEC_QT_MINGW_PREFIX})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{AEC_QT_MINGW_PREFIX})
endif()
