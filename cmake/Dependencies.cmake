# Every package the parts need, each looked up here once and only when a part that needs it is
# built: the window and the program alone (a packager's build) need Qt and libcurl, nothing more.

# The gateway library's HTTP exchange, and the start-up benchmark's reference.
find_package(CURL 7.85 REQUIRED)
# Charsets other than the UTF forms: Windows has code pages of its own. The sandbox and the query
# fuzzer's oracle convert with iconv too.
if(NOT WIN32)
    find_package(Iconv REQUIRED)
endif()
if(ZIBSMS_BUILD_TESTS OR ZIBSMS_BUILD_SANDBOX)
    find_package(Threads REQUIRED)
endif()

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
# Debian's package splits it into a Linux library; for Windows, the source package's whole
# header-only httplib.h is used, from the folder in HTTPLIB_INCLUDE_DIR, under the target name
# that every part links.
if(ZIBSMS_BUILD_TESTS OR ZIBSMS_BUILD_SANDBOX OR ZIBSMS_BUILD_FUZZ)
    if(WIN32)
        find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED
            DOC "Folder of cpp-httplib's header-only httplib.h")
        add_library(zibsms_httplib INTERFACE)
        target_include_directories(zibsms_httplib SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
        target_link_libraries(zibsms_httplib INTERFACE ws2_32)
        add_library(PkgConfig::HTTPLIB ALIAS zibsms_httplib)
    else()
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    endif()
endif()

# The desktop's proxy settings, read through libproxy on systems other than Windows: ON, OFF, or
# AUTO, when pkg-config finds it. A packager's lean build goes without.
set(ZIBSMS_LIBPROXY AUTO CACHE STRING
    "Read the desktop's proxy settings through libproxy: ON, OFF, or AUTO (when it is found)")
set_property(CACHE ZIBSMS_LIBPROXY PROPERTY STRINGS ON OFF AUTO)
if(NOT WIN32 AND NOT ZIBSMS_LIBPROXY STREQUAL "OFF")
    if(NOT PkgConfig_FOUND)
        find_package(PkgConfig QUIET)
    endif()
    if(PkgConfig_FOUND)
        pkg_check_modules(LIBPROXY QUIET IMPORTED_TARGET libproxy-1.0)
    endif()
    if(ZIBSMS_LIBPROXY STREQUAL "ON" AND NOT LIBPROXY_FOUND)
        message(FATAL_ERROR "ZIBSMS_LIBPROXY is ON, but pkg-config finds no libproxy-1.0 "
            "(Debian's libproxy-dev)")
    endif()
endif()

if(MINGW)
    include(${PROJECT_SOURCE_DIR}/cmake/MinGWRuntime.cmake)
endif()

if(ZIBSMS_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()

if(ZIBSMS_BUILD_TESTS)
    find_package(GTest REQUIRED)
    # Cross-built tests run under Wine; Qt programs on the offscreen platform get their settings.
    if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
        include(${PROJECT_SOURCE_DIR}/cmake/WineTests.cmake)
    endif()
    if(ZIBSMS_BUILD_WINDOW)
        include(${PROJECT_SOURCE_DIR}/cmake/QtTestEnvironment.cmake)
    endif()
endif()
