# The Windows program's folder, as the zip holds it and the installer puts it into Program Files:
# zibsms.exe, the Qt libraries and plugins it loads, the MinGW-w64 runtime, README.txt, the
# program's licence and licenses\ with every bundled component's notice. CPack's ZIP and NSIS
# generators pack it (`cmake --build <build> --target package`) into
# package/zibsms-<version>-windows-x64[-<host>[-<port>]].zip and the same name with -setup.exe.
# Included from Install.cmake.
set(ZIBSMS_QT_SOURCE_DIR "" CACHE PATH
    "Source of the Qt the program is built against, for its licence texts and notices")
set(ZIBSMS_QT_BUILD_DIR "" CACHE PATH "Build folder of that Qt, for the notices test")
set(ZIBSMS_QT_SETTINGS "" CACHE STRING "The settings that Qt was configured with")
set(ZIBSMS_CURL_SOURCE_DIR "" CACHE PATH "Source of the curl the program is built with")

if(NOT zibsms_make_package)
    message(FATAL_ERROR "The gateway address ${GATEWAY_BASE_URL} is one of this machine's: a "
        "Windows zip and installer are made for it only with -DZIBSMS_ALLOW_LOCAL_GATEWAY=ON")
endif()
foreach(folder ZIBSMS_QT_SOURCE_DIR ZIBSMS_CURL_SOURCE_DIR)
    if(NOT IS_DIRECTORY "${${folder}}")
        message(FATAL_ERROR "${folder} names no folder: \"${${folder}}\" (tools/build-windows "
            "sets it)")
    endif()
endforeach()

# Two builds of one commit give the same bytes: no link time in the PE headers.
target_link_options(zibsms PRIVATE -Wl,--no-insert-timestamp)

# The Qt plugins the window loads: Windows' own platform integration and native style. Images
# are PNG only, which QtGui reads itself, so no image format plugin is needed.
set(zibsms_qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets)
set(zibsms_qt_plugins
    platforms Qt6::QWindowsIntegrationPlugin
    styles Qt6::QWindowsVistaStylePlugin)
install(TARGETS zibsms RUNTIME DESTINATION .)
foreach(library IN LISTS zibsms_qt_libraries)
    install(FILES $<TARGET_FILE:${library}> DESTINATION .)
endforeach()
set(plugins ${zibsms_qt_plugins})
while(plugins)
    list(POP_FRONT plugins folder plugin)
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${folder})
endwhile()
install(FILES ${ZIBSMS_MINGW_RUNTIME} DESTINATION .)

zibsms_gateway_variant("${GATEWAY_BASE_URL}" zibsms_variant)
set(zibsms_package_name zibsms-${PROJECT_VERSION}-windows-x64${zibsms_variant})

# What a Windows user opens first: Notepad on older Windows wants CRLF line ends.
configure_file(${zibsms_resources}/windows/README.txt.in ${zibsms_generated}/README.txt @ONLY
    NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${zibsms_generated}/LICENSE.txt COPYONLY)
file(READ ${zibsms_generated}/LICENSE.txt zibsms_license)
file(CONFIGURE OUTPUT ${zibsms_generated}/LICENSE.txt CONTENT "${zibsms_license}"
    NEWLINE_STYLE CRLF)
install(FILES ${zibsms_generated}/README.txt ${zibsms_generated}/LICENSE.txt DESTINATION .)

# licenses\: Qt's LGPL-3.0 (with the GPL-3.0 it builds on) and where its exact source is, the
# notices of the libraries Qt bundles (resources/windows/qt-third-party.txt, from Qt's own
# attribution files), curl's licence, and the MinGW-w64 runtime's (GCC's runtime library
# exception, winpthreads).
get_filename_component(zibsms_qt_package ${ZIBSMS_QT_SOURCE_DIR} NAME)
string(REGEX REPLACE "^qt6-base-" "" ZIBSMS_QT_DEBIAN_VERSION "${zibsms_qt_package}")
# One setting a line; configure_file turns only the template's own line ends into CRLF.
separate_arguments(zibsms_qt_settings UNIX_COMMAND "${ZIBSMS_QT_SETTINGS}")
list(TRANSFORM zibsms_qt_settings PREPEND "  ")
list(JOIN zibsms_qt_settings "\r\n" ZIBSMS_QT_SETTINGS_LINES)
set(zibsms_licenses ${zibsms_generated}/licenses)
configure_file(${zibsms_resources}/windows/Qt-SOURCE.txt.in ${zibsms_licenses}/Qt-SOURCE.txt
    @ONLY NEWLINE_STYLE CRLF)
set(zibsms_qt_third_party ${zibsms_resources}/windows/qt-third-party.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zibsms_qt_third_party})
file(REMOVE_RECURSE ${zibsms_licenses}/Qt-bundled)
execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/tools/third-party-notices write ${ZIBSMS_QT_SOURCE_DIR}
        ${zibsms_qt_third_party} ${zibsms_licenses}/Qt-bundled
    COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${zibsms_licenses}/Qt-SOURCE.txt DESTINATION licenses)
install(FILES ${ZIBSMS_QT_SOURCE_DIR}/LICENSES/LGPL-3.0-only.txt DESTINATION licenses
    RENAME Qt-LGPL-3.0.txt)
install(FILES ${ZIBSMS_QT_SOURCE_DIR}/LICENSES/GPL-3.0-only.txt DESTINATION licenses
    RENAME Qt-GPL-3.0.txt)
install(DIRECTORY ${zibsms_licenses}/Qt-bundled DESTINATION licenses)
install(FILES ${ZIBSMS_CURL_SOURCE_DIR}/COPYING DESTINATION licenses RENAME curl-COPYING.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licenses
    RENAME MinGW-w64-GCC-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licenses
    RENAME MinGW-w64-winpthreads.txt)

# Last: the binaries stripped of what only a debugger reads, and every file and folder given the
# commit's time, so that the zip is the same bytes from every build. strip writes
# SOURCE_DATE_EPOCH into the PE headers it rewrites.
install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(GLOB_RECURSE binaries \"\${root}/*.exe\" \"\${root}/*.dll\")
    execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \${binaries} COMMAND_ERROR_IS_FATAL ANY)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        file(GLOB_RECURSE entries LIST_DIRECTORIES true \"\${root}/*\")
        execute_process(COMMAND touch -h -d @\$ENV{SOURCE_DATE_EPOCH} \${root} \${entries}
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME zibsms)
set(CPACK_PACKAGE_VENDOR "Quillmere")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${zibsms_package_name})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "zibsms")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "zibsms")
set(CPACK_PACKAGE_EXECUTABLES zibsms "${ZIBSMS_APPLICATION_TITLE}")
set(CPACK_RESOURCE_FILE_LICENSE ${zibsms_generated}/LICENSE.txt)
set(CPACK_NSIS_PACKAGE_NAME "${ZIBSMS_APPLICATION_TITLE}")
set(CPACK_NSIS_DISPLAY_NAME "${ZIBSMS_APPLICATION_TITLE}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME zibsms.exe)
set(CPACK_NSIS_MUI_ICON ${ZIBSMS_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${ZIBSMS_WINDOWS_ICON})
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The program is 64-bit: so is the installer's stub, which Debian's nsis ships beside its
# default 32-bit one. The installer keeps no file times: CPack writes one of the files it packs
# (its options page) anew on every run, and would change the installer's bytes with it.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\nSetDateSave off")
# Nothing stays behind: the vendor's registry key above the one that held the install folder
# goes too (these run before the uninstaller's own removals).
set(zibsms_vendor_key "Software\\\\${CPACK_PACKAGE_VENDOR}")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX '${zibsms_vendor_key}\\\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}'"
    "DeleteRegKey /ifempty SHCTX '${zibsms_vendor_key}'")
list(JOIN CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "\n" CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS)
include(CPack)

# tools/build-windows finds the artifacts' names here: the zip, then the installer.
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/artifacts.txt
    "${zibsms_package_name}.zip\n${zibsms_package_name}-setup.exe\n")

# The zip is packed before the tests run (tools/build-windows).
if(ZIBSMS_BUILD_TESTS)
    add_test(NAME windows_package_readme_and_licence
        COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/windows/zip_readme.py
            ${CPACK_PACKAGE_DIRECTORY}/${zibsms_package_name}.zip ${PROJECT_VERSION}
            ${GATEWAY_BASE_URL})
    # Every component that went into the shipped Qt libraries has its notice in the package.
    if(ZIBSMS_QT_BUILD_DIR)
        add_test(NAME windows_package_has_every_notice
            COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/windows/notices_cover_bundled.py
                ${ZIBSMS_QT_SOURCE_DIR} ${ZIBSMS_QT_BUILD_DIR}
                ${CPACK_PACKAGE_DIRECTORY}/${zibsms_package_name}.zip)
    endif()
endif()
