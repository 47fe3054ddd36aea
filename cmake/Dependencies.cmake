# The packages the parts share, each looked up once and only when a part that needs it is built:
# the window and the program alone (a packager's build) need Qt and libcurl, nothing more.
# libcurl and iconv are looked up by the gateway library itself.
if(ZIBSMS_BUILD_WINDOW)
    set(zibsms_qt_components Widgets)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        list(APPEND zibsms_qt_components DBus)
    endif()
    if(ZIBSMS_BUILD_TESTS)
        list(APPEND zibsms_qt_components Test)
    endif()
    # Quietly: Qt's own configuration also looks for what only its private parts use (XKB) and
    # would report each miss, though nothing here needs it. A missing Qt still stops the build.
    find_package(Qt6 6.4 REQUIRED QUIET COMPONENTS ${zibsms_qt_components})
endif()

# The loopback test servers, the sandbox gateway and one fuzz target are built on cpp-httplib.
if(ZIBSMS_BUILD_TESTS OR ZIBSMS_BUILD_SANDBOX OR ZIBSMS_BUILD_FUZZ)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

if(ZIBSMS_BUILD_TESTS)
    find_package(GTest REQUIRED)
endif()
