# ZIBSMS_MINGW_RUNTIME: the compiler's own runtime DLLs, which Qt's libraries and the program
# load, as the compiler finds them. The tests under Wine find them through their folders, and the
# zip ships them. Included from Dependencies.cmake for a MinGW build.
set(ZIBSMS_MINGW_RUNTIME)
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
        OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime_path}")
        message(FATAL_ERROR "the compiler knows no ${runtime}")
    endif()
    list(APPEND ZIBSMS_MINGW_RUNTIME ${runtime_path})
endforeach()
