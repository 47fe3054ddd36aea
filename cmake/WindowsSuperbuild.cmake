# The Windows build: Qt, curl and GoogleTest cross-built from the Debian sources that
# tools/build-windows unpacked, each into a folder of ZIBSMS_WINDOWS_CACHE named after its source
# and compiler version, then this project against them, packed by CPack. ExternalProject keeps
# the stamps and configures a dependency again when its settings change; the project itself is
# built every time (ninja finds what changed). Included from the root CMakeLists.txt.
include(ExternalProject)
include(${PROJECT_SOURCE_DIR}/cmake/GatewayAddress.cmake)

set(ZIBSMS_WINDOWS_CACHE "" CACHE PATH "Folder the cross-built dependencies are kept in")
set(ZIBSMS_QT_SOURCE_DIR "" CACHE PATH "Unpacked source package of Qt (qt6-base)")
set(ZIBSMS_CURL_SOURCE_DIR "" CACHE PATH "Unpacked source package of curl")
set(ZIBSMS_GTEST_SOURCE_DIR "" CACHE PATH "GoogleTest's sources")
set(ZIBSMS_HTTPLIB_SOURCE_DIR "" CACHE PATH "Unpacked source package of cpp-httplib")
set(ZIBSMS_JOBS "" CACHE STRING "Parallel compile jobs (empty: the build tool's default)")
set(GATEWAY_BASE_URL "" CACHE STRING "Gateway address of the program (empty: the default)")
# The build machine's own Qt runs moc, rcc and uic for the cross builds (the host-qt preset).
set(QT_HOST_PATH "" CACHE PATH "Prefix of the build machine's own Qt")
set(QT_HOST_PATH_CMAKE_DIR "" CACHE PATH "Folder of the build machine's Qt CMake files")
foreach(folder QT_HOST_PATH QT_HOST_PATH_CMAKE_DIR ZIBSMS_WINDOWS_CACHE ZIBSMS_QT_SOURCE_DIR
        ZIBSMS_CURL_SOURCE_DIR ZIBSMS_GTEST_SOURCE_DIR ZIBSMS_HTTPLIB_SOURCE_DIR)
    if(NOT IS_DIRECTORY "${${folder}}")
        message(FATAL_ERROR "${folder} names no folder: \"${${folder}}\"")
    endif()
endforeach()

set(zibsms_jobs)
if(ZIBSMS_JOBS)
    set(zibsms_jobs -j ${ZIBSMS_JOBS})
endif()
set(zibsms_step ${PROJECT_SOURCE_DIR}/tools/logged-step)
set(zibsms_logs ${PROJECT_BINARY_DIR}/logs)

# The dependencies are built with a copy of the toolchain file kept in the cache, so that a
# checkout in another folder finds their settings unchanged.
set(zibsms_toolchain ${ZIBSMS_WINDOWS_CACHE}/x86_64-w64-mingw32.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/toolchains/x86_64-w64-mingw32.cmake
    ${zibsms_toolchain} COPYONLY)
execute_process(COMMAND x86_64-w64-mingw32-g++-posix -dumpfullversion
    OUTPUT_VARIABLE zibsms_compiler_version OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

# Configures, builds and installs the CMake project in SOURCE for Windows with the settings that
# follow, under $ZIBSMS_WINDOWS_CACHE/<source folder>-gcc<version>/; its install folder goes into
# the variable <name>_prefix.
function(zibsms_cross_dependency name label source)
    get_filename_component(folder ${source} NAME)
    set(root ${ZIBSMS_WINDOWS_CACHE}/${folder}-gcc${zibsms_compiler_version})
    ExternalProject_Add(${name}
        SOURCE_DIR ${source}
        PREFIX ${root}
        BINARY_DIR ${root}/build
        INSTALL_DIR ${root}/install
        STAMP_DIR ${root}/stamp
        TMP_DIR ${root}/tmp
        CONFIGURE_COMMAND ${zibsms_step} "${label}: configure" ${zibsms_logs}/${name}-configure.log
            ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
            -DCMAKE_TOOLCHAIN_FILE=${zibsms_toolchain} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR> ${ARGN}
        BUILD_COMMAND ${zibsms_step} "${label}: build" ${zibsms_logs}/${name}-build.log
            ${CMAKE_COMMAND} --build <BINARY_DIR> ${zibsms_jobs}
        INSTALL_COMMAND ${zibsms_step} "${label}: install" ${zibsms_logs}/${name}-install.log
            ${CMAKE_COMMAND} --install <BINARY_DIR>
        USES_TERMINAL_CONFIGURE ON
        USES_TERMINAL_BUILD ON
        USES_TERMINAL_INSTALL ON)
    ExternalProject_Add_StepDependencies(${name} configure ${zibsms_toolchain})
    set(${name}_prefix ${root}/install PARENT_SCOPE)
    set(${name}_build ${root}/build PARENT_SCOPE)
endfunction()

# Core, Gui, Widgets and Test only, shared so that a user can replace them (LGPL), with the
# third-party libraries Qt bundles. Qt 6.4.2's Windows platform plugin compiles without OpenGL
# only without dynamic GL; the +dfsg tarball lacks wintab (tablet events); Qt 6.4.2 links
# DirectWrite 3 only with Direct2D; the offscreen platform the tests use needs FreeType.
set(ZIBSMS_QT_SETTINGS
    -DQT_HOST_PATH=${QT_HOST_PATH} -DQT_HOST_PATH_CMAKE_DIR=${QT_HOST_PATH_CMAKE_DIR}
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_tabletevent=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_zlib=OFF
    -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_sql_sqlite=OFF)
# HTTP alone, over Schannel, Windows' own TLS and certificate store; nothing else linked in.
set(ZIBSMS_CURL_SETTINGS
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF -DUSE_LIBIDN2=OFF
    -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF
    -DCURL_ZSTD=OFF -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON)
set(ZIBSMS_GTEST_SETTINGS -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF)

zibsms_cross_dependency(qt Qt ${ZIBSMS_QT_SOURCE_DIR} ${ZIBSMS_QT_SETTINGS})
zibsms_cross_dependency(curl curl ${ZIBSMS_CURL_SOURCE_DIR} ${ZIBSMS_CURL_SETTINGS})
zibsms_cross_dependency(googletest GoogleTest ${ZIBSMS_GTEST_SOURCE_DIR} ${ZIBSMS_GTEST_SETTINGS})

# What the project's Windows build is configured with (cmake -C), here and for the end-to-end
# check's build in tools/build-windows: the toolchain, the dependencies, and where the sources
# whose licence texts the zip and the installer carry are.
string(REPLACE ";" " " zibsms_qt_settings_text "${ZIBSMS_QT_SETTINGS}")
set(ZIBSMS_WINDOWS_SETTINGS ${PROJECT_BINARY_DIR}/zibsms-windows.cmake)
file(CONFIGURE OUTPUT ${ZIBSMS_WINDOWS_SETTINGS} @ONLY CONTENT [[
# The project's Windows build against the dependencies of cmake/WindowsSuperbuild.cmake.
set(CMAKE_TOOLCHAIN_FILE "@PROJECT_SOURCE_DIR@/cmake/toolchains/x86_64-w64-mingw32.cmake"
    CACHE FILEPATH "")
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(ZIBSMS_WARNINGS_AS_ERRORS ON CACHE BOOL "")
set(CMAKE_PREFIX_PATH "@qt_prefix@;@curl_prefix@;@googletest_prefix@" CACHE PATH "")
set(HTTPLIB_INCLUDE_DIR "@ZIBSMS_HTTPLIB_SOURCE_DIR@" CACHE PATH "")
set(QT_HOST_PATH "@QT_HOST_PATH@" CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR "@QT_HOST_PATH_CMAKE_DIR@" CACHE PATH "")
set(ZIBSMS_QT_SOURCE_DIR "@ZIBSMS_QT_SOURCE_DIR@" CACHE PATH "")
set(ZIBSMS_QT_BUILD_DIR "@qt_build@" CACHE PATH "")
set(ZIBSMS_QT_SETTINGS "@zibsms_qt_settings_text@" CACHE STRING "")
set(ZIBSMS_CURL_SOURCE_DIR "@ZIBSMS_CURL_SOURCE_DIR@" CACHE PATH "")
]])

# The program for the address asked for, in a build folder of that address's own.
zibsms_gateway_variant("${GATEWAY_BASE_URL}" zibsms_variant)
set(zibsms_gateway_setting)
if(GATEWAY_BASE_URL)
    set(zibsms_gateway_setting -DGATEWAY_BASE_URL=${GATEWAY_BASE_URL})
endif()
set(ZIBSMS_WINDOWS_BUILD ${PROJECT_SOURCE_DIR}/build/windows${zibsms_variant})
ExternalProject_Add(zibsms
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${ZIBSMS_WINDOWS_BUILD}
    PREFIX ${PROJECT_BINARY_DIR}/zibsms${zibsms_variant}
    CMAKE_ARGS -C ${ZIBSMS_WINDOWS_SETTINGS} ${zibsms_gateway_setting}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> ${zibsms_jobs}
    INSTALL_COMMAND ${zibsms_step} "zip and installer" ${zibsms_logs}/package${zibsms_variant}.log
        ${CMAKE_COMMAND} --build <BINARY_DIR> --target package
    BUILD_ALWAYS ON
    USES_TERMINAL_CONFIGURE ON
    USES_TERMINAL_BUILD ON
    USES_TERMINAL_INSTALL ON
    DEPENDS qt curl googletest)
ExternalProject_Add_StepDependencies(zibsms configure ${ZIBSMS_WINDOWS_SETTINGS})
# tools/build-windows finds the build folder here, the artifacts' names in its package/.
file(WRITE ${PROJECT_BINARY_DIR}/zibsms-windows-build.txt "${ZIBSMS_WINDOWS_BUILD}\n")
