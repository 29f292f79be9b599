# 64-bit Windows: the same sources, for machines whose kernel cannot run 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARNQUIL_MINGW_TRIPLE x86_64-w64-mingw32)
set(TARNQUIL_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
