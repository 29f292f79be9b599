# 32-bit Windows: the build that ships Tarnquil.exe.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TARNQUIL_MINGW_TRIPLE i686-w64-mingw32)
set(TARNQUIL_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
