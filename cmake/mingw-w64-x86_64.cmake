# Cross-building the commands for 64-bit Windows with Debian's MinGW-w64
# (the POSIX thread model, which std::thread and std::mutex need), as
# scripts/build-windows.sh does. The libraries it links (expat, GoogleTest)
# are cross-built into MORBANEK_WINDOWS_PREFIX and found there alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
if(DEFINED ENV{MORBANEK_WINDOWS_PREFIX})
  set(MORBANEK_WINDOWS_PREFIX $ENV{MORBANEK_WINDOWS_PREFIX})
else()
  get_filename_component(MORBANEK_WINDOWS_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps/prefix ABSOLUTE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${MORBANEK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs that run on any Windows without the compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
