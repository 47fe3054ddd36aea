# Installation of the program: on Linux the executable, desktop entry, icons, AppStream
# metainfo, manual page and Debian package files; on Windows the program's folder, its zip and
# its installer (WindowsPackage.cmake); the Windows version resource; and the tests that check
# the packages. Included from the root once the zibsms target exists. The sandbox gateway in
# tools/ has no install rules.
include(GNUInstallDirs)

set(zibsms_resources ${PROJECT_SOURCE_DIR}/resources)
set(zibsms_generated ${PROJECT_BINARY_DIR}/install)
set(zibsms_desktop_entry ${ZIBSMS_APP_ID}.desktop)
set(zibsms_metainfo ${ZIBSMS_APP_ID}.metainfo.xml)

# A program built for an address of this machine reaches no gateway on a user's machine: no
# package is made for it unless a test asks for one.
option(ZIBSMS_ALLOW_LOCAL_GATEWAY
    "Package a program built for a loopback gateway address (the end-to-end checks' own)" OFF)
zibsms_gateway_is_local("${GATEWAY_BASE_URL}" zibsms_gateway_is_local)
set(zibsms_make_package ON)
if(zibsms_gateway_is_local AND NOT ZIBSMS_ALLOW_LOCAL_GATEWAY)
    set(zibsms_make_package OFF)
endif()

# The files' times in the packages and the installer's name, set when CPack runs.
configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake.in
    ${zibsms_generated}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${zibsms_generated}/CPackProject.cmake)

# The version resource is configured on every platform so that it can be checked anywhere; only
# the Windows executable carries it. Windows wants plain numbers: "1.01" is 1,1,0,0.
math(EXPR zibsms_version_minor "${PROJECT_VERSION_MINOR}")
set(ZIBSMS_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${zibsms_version_minor},0,0")
set(ZIBSMS_WINDOWS_ICON ${zibsms_resources}/windows/zibsms.ico)
set(ZIBSMS_WINDOWS_MANIFEST ${zibsms_resources}/windows/zibsms.manifest)
configure_file(${zibsms_resources}/windows/zibsms.rc.in ${zibsms_generated}/zibsms.rc @ONLY)
if(WIN32)
    target_sources(zibsms PRIVATE ${zibsms_generated}/zibsms.rc)
endif()

# Lists travel to the check scripts comma-separated.
list(JOIN ZIBSMS_ICON_SIZES "," zibsms_icon_sizes)

if(ZIBSMS_BUILD_TESTS)
    # The Windows resource compiles with the MinGW resource compiler where one is installed.
    find_program(ZIBSMS_WINDRES x86_64-w64-mingw32-windres)
    find_path(ZIBSMS_MINGW_INCLUDE winver.h PATHS /usr/share/mingw-w64/include NO_DEFAULT_PATH
        NO_CMAKE_FIND_ROOT_PATH)
    if(ZIBSMS_WINDRES AND ZIBSMS_MINGW_INCLUDE)
        add_test(NAME windows_version_resource_is_complete
            COMMAND ${CMAKE_COMMAND}
                -DWINDRES=${ZIBSMS_WINDRES}
                -DINCLUDE=${ZIBSMS_MINGW_INCLUDE}
                -DRC=${zibsms_generated}/zibsms.rc
                -DRES=${zibsms_generated}/zibsms.res
                "-DTITLE=${ZIBSMS_APPLICATION_TITLE}"
                -DVERSION=${PROJECT_VERSION}
                -DVERSION_NUMBERS=${ZIBSMS_VERSION_NUMBERS}
                -DICON_SIZES=${zibsms_icon_sizes}
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckWindowsResource.cmake)
    else()
        message(STATUS "Windows version resource not checked: no x86_64-w64-mingw32-windres and "
            "MinGW headers (packages binutils-mingw-w64-x86-64, mingw-w64-x86-64-dev)")
    endif()
endif()

# Windows gets a zip and an installer; the Debian package and its checks below are Linux's.
if(WIN32)
    include(${PROJECT_SOURCE_DIR}/cmake/WindowsPackage.cmake)
    return()
endif()

configure_file(${zibsms_resources}/desktop/zibsms.desktop.in
    ${zibsms_generated}/${zibsms_desktop_entry} @ONLY)
configure_file(${zibsms_resources}/desktop/zibsms.metainfo.xml.in
    ${zibsms_generated}/${zibsms_metainfo} @ONLY)

install(TARGETS zibsms RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${zibsms_generated}/${zibsms_desktop_entry}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zibsms_generated}/${zibsms_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS ZIBSMS_ICON_SIZES)
    install(FILES ${zibsms_resources}/icons/zibsms-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME zibsms.png)
endforeach()
install(FILES ${zibsms_resources}/icons/zibsms.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
include(${PROJECT_SOURCE_DIR}/cmake/DebianFiles.cmake)

if(NOT zibsms_make_package)
    message(STATUS "No package: the gateway address ${GATEWAY_BASE_URL} is one of this machine's")
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zibsms)
set(CPACK_PACKAGE_VENDOR "Quillmere")
set(CPACK_PACKAGE_CONTACT "Quillmere maintainers <maintainers@quillmere.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${ZIBSMS_APPLICATION_TITLE}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop client for the HTTP interface of the ZIBSMS SMS gateway:\n"
    "send a message to one or more recipients, ask for a sent message's\n"
    "status, the account's credit or the server's queue.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The gateway is reached over https with the system's trusted authorities; the window's default
# content is Traditional Chinese, which the fonts Qt otherwise finds may not cover.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)

if(NOT ZIBSMS_BUILD_TESTS)
    return()
endif()

set(zibsms_package_root ${PROJECT_BINARY_DIR}/package-root)
add_test(NAME package_builds
    COMMAND ${CMAKE_CPACK_COMMAND} --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(package_builds PROPERTIES FIXTURES_SETUP zibsms_package)

add_test(NAME package_puts_files_in_place
    COMMAND ${CMAKE_COMMAND}
        -DPACKAGE_DIR=${CPACK_PACKAGE_DIRECTORY}
        -DROOT=${zibsms_package_root}
        -DNAME=${CPACK_PACKAGE_NAME}
        -DVERSION=${PROJECT_VERSION}
        -DDESKTOP_ENTRY=${zibsms_desktop_entry}
        -DMETAINFO=${zibsms_metainfo}
        -DICON_DIR=${zibsms_resources}/icons
        -DICON_SIZES=${zibsms_icon_sizes}
        -P ${PROJECT_SOURCE_DIR}/cmake/CheckDebPackage.cmake)
set_tests_properties(package_puts_files_in_place PROPERTIES
    FIXTURES_REQUIRED zibsms_package FIXTURES_SETUP zibsms_package_root)

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
add_test(NAME package_desktop_entry_is_valid
    COMMAND ${DESKTOP_FILE_VALIDATE}
        ${zibsms_package_root}/usr/share/applications/${zibsms_desktop_entry})
add_test(NAME package_metainfo_is_valid
    COMMAND ${APPSTREAMCLI} validate --no-net
        ${zibsms_package_root}/usr/share/metainfo/${zibsms_metainfo})
set_tests_properties(package_desktop_entry_is_valid package_metainfo_is_valid PROPERTIES
    FIXTURES_REQUIRED zibsms_package_root)
