# The zip a Windows user unpacks and runs: zibsms.exe, the Qt libraries and plugins it loads, the
# MinGW runtime, a README and the licences. `cmake --build --preset windows --target windows_zip`
# writes build/windows/zibsms-<version>-windows-x64.zip. Included from Install.cmake on Windows.
set(ZIBSMS_WINDOWS_LICENSE_DIR "" CACHE PATH
    "Folder of the licence texts of Qt, curl and the MinGW runtime, for the zip's licenses/")

set(zibsms_zip_name zibsms-${PROJECT_VERSION}-windows-x64)
# The Qt plugins the window loads: Windows' own platform integration and native style. Images
# are PNG only, which QtGui reads itself, so no image format plugin is needed.
set(zibsms_zip_qt_plugins
    platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
    styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)

add_custom_target(windows_zip
    COMMAND ${CMAKE_COMMAND}
        -DSTAGE=${PROJECT_BINARY_DIR}/zip/${zibsms_zip_name}
        -DZIP=${PROJECT_BINARY_DIR}/${zibsms_zip_name}.zip
        "-DFILES=$<TARGET_FILE:zibsms>;$<TARGET_FILE:Qt6::Core>;$<TARGET_FILE:Qt6::Gui>;$<TARGET_FILE:Qt6::Widgets>;${ZIBSMS_MINGW_RUNTIME}"
        "-DPLUGINS=${zibsms_zip_qt_plugins}"
        -DREADME=${PROJECT_SOURCE_DIR}/resources/windows/README.txt
        -DLICENSES=${ZIBSMS_WINDOWS_LICENSE_DIR}
        -DSTRIP=${CMAKE_STRIP}
        -P ${PROJECT_SOURCE_DIR}/cmake/PackWindowsZip.cmake
    DEPENDS zibsms
    VERBATIM)
