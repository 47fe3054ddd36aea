# Unpacks the Debian package into a fresh root with dpkg-deb -x and checks that it holds exactly
# the program's files, each where it belongs. Run by ctest with:
#   -DPACKAGE_DIR -DROOT -DNAME -DVERSION -DDESKTOP_ENTRY -DMETAINFO -DICON_DIR
#   -DICON_SIZES (comma-separated)

function(fail)
    string(JOIN "" text ${ARGN})
    message(FATAL_ERROR "${text}")
endfunction()

function(expect_equal what actual expected)
    if(NOT actual STREQUAL expected)
        fail("${what}:\n  expected: ${expected}\n  actual:   ${actual}")
    endif()
endfunction()

file(GLOB packages ${PACKAGE_DIR}/${NAME}_${VERSION}_*.deb)
list(LENGTH packages package_count)
if(NOT package_count EQUAL 1)
    fail("expected one ${NAME}_${VERSION} package in ${PACKAGE_DIR}, found ${package_count}")
endif()

execute_process(COMMAND dpkg-deb --field ${packages} Package Version
    OUTPUT_VARIABLE fields COMMAND_ERROR_IS_FATAL ANY)
expect_equal("package fields" "${fields}" "Package: ${NAME}\nVersion: ${VERSION}\n")

file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT})
execute_process(COMMAND dpkg-deb -x ${packages} ${ROOT} COMMAND_ERROR_IS_FATAL ANY)

string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
set(icons)
foreach(size IN LISTS icon_sizes)
    set(icon usr/share/icons/hicolor/${size}x${size}/apps/zibsms.png)
    list(APPEND icons ${icon})
    file(SHA256 ${ROOT}/${icon} installed)
    file(SHA256 ${ICON_DIR}/zibsms-${size}.png source)
    expect_equal("${icon} is the ${size} pixel icon" "${installed}" "${source}")
endforeach()

set(expected
    usr/bin/zibsms
    usr/share/applications/${DESKTOP_ENTRY}
    usr/share/doc/${NAME}/changelog.gz
    usr/share/doc/${NAME}/copyright
    usr/share/man/man1/zibsms.1.gz
    usr/share/icons/hicolor/scalable/apps/zibsms.svg
    usr/share/metainfo/${METAINFO}
    ${icons})
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/*)
list(SORT found)
string(REPLACE ";" "\n    " expected_lines "${expected}")
string(REPLACE ";" "\n    " found_lines "${found}")
expect_equal("files in the package" "\n    ${found_lines}" "\n    ${expected_lines}")

execute_process(COMMAND test -x ${ROOT}/usr/bin/zibsms RESULT_VARIABLE not_executable)
if(not_executable)
    fail("usr/bin/zibsms is not executable")
endif()
