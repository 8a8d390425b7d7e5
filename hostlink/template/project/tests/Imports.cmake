# Fails unless PROGRAM imports only DLLs that every Windows has: the plugin is
# linked statically, so a DLL of the compiler's (libstdc++-6.dll,
# libgcc_s_dw2-1.dll, libwinpthread-1.dll) or of another program would stop it
# from starting on a user's machine.
#   cmake -DOBJDUMP=objdump -DPROGRAM=Plugin.exe -P Imports.cmake
cmake_minimum_required(VERSION 3.20)
set(windows_dlls kernel32 user32 gdi32 msvcrt advapi32 shell32 comctl32 comdlg32 ole32 oleaut32 uxtheme version
    winmm wtsapi32 ws2_32 imm32 psapi ntdll)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: is it a Windows program?")
endif()
set(foreign)
foreach(line ${imports})
  string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
  string(TOLOWER "${dll}" lower)
  string(REGEX REPLACE "\\.dll$" "" lower "${lower}")
  if(NOT lower IN_LIST windows_dlls)
    list(APPEND foreign ${dll})
  endif()
  message(STATUS "imports ${dll}")
endforeach()
if(foreign)
  message(FATAL_ERROR "${PROGRAM} needs DLLs that Windows does not have: ${foreign}. Link it statically (-static).")
endif()
