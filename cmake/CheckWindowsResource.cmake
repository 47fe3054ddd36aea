# Compiles the Windows version resource with the MinGW resource compiler, decodes the result and
# checks the version record, the icon and the application manifest. Run by ctest with:
#   -DWINDRES -DINCLUDE -DRC -DRES -DTITLE -DVERSION -DVERSION_NUMBERS -DICON_SIZES (comma-separated)

# windres preprocesses with the host's cpp, told that it reads a resource script for Windows.
set(preprocessor_args)
foreach(argument -E -xc -DRC_INVOKED -D_WIN32 -D_WIN64)
    list(APPEND preprocessor_args --preprocessor-arg=${argument})
endforeach()
execute_process(
    COMMAND ${WINDRES} --preprocessor=cpp ${preprocessor_args} -I ${INCLUDE}
        -i ${RC} -O res -o ${RES}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WINDRES} -J res -i ${RES} -O rc
    OUTPUT_VARIABLE decoded COMMAND_ERROR_IS_FATAL ANY)

string(REPLACE "," ", " numbers "${VERSION_NUMBERS}")
string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
list(LENGTH icon_sizes icon_count)
set(expected_lines
    " FILEVERSION ${numbers}\n"
    " PRODUCTVERSION ${numbers}\n"
    " FILETYPE 0x1\n"
    "VALUE \"ProductName\", \"${TITLE}\"\n"
    "VALUE \"FileDescription\", \"${TITLE}\"\n"
    "VALUE \"FileVersion\", \"${VERSION}\"\n"
    "VALUE \"ProductVersion\", \"${VERSION}\"\n"
    "VALUE \"OriginalFilename\", \"zibsms.exe\"\n"
    "VALUE \"Translation\", 0x409, 1200\n"
    "\"IDI_ICON1\" 14 /* RT_GROUP_ICON */"
    "/* Has ${icon_count} elements.  */"
    "1 24 /* RT_MANIFEST */"
    # Windows 10 and 11, per-monitor DPI awareness version 2 as Qt 6 sets it, no elevation.
    "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"
    ">PerMonitorV2</dpiAwareness>"
    "<requestedExecutionLevel level=\"\"asInvoker\"\"")
foreach(line IN LISTS expected_lines)
    string(FIND "${decoded}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the compiled resource lacks: ${line}\n${decoded}")
    endif()
endforeach()
