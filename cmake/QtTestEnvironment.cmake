# The environment of a test that runs a Qt program on the offscreen platform:
# zibsms_set_qt_environment(TEST VARIABLE=VALUE...). Included from Dependencies.cmake.

# On Windows the offscreen platform reads its fonts from the one folder in QT_QPA_FONTDIR: the
# tests get the fonts they have on Linux, DejaVu Sans and, for the default content's Chinese,
# WenQuanYi Micro Hei (Debian packages fonts-dejavu-core, fonts-wqy-microhei).
set(zibsms_test_environment)
if(WIN32)
    set(zibsms_test_fonts ${PROJECT_BINARY_DIR}/test-fonts)
    foreach(font dejavu/DejaVuSans.ttf dejavu/DejaVuSans-Bold.ttf wqy/wqy-microhei.ttc)
        get_filename_component(font_name ${font} NAME)
        find_file(ZIBSMS_TEST_FONT_${font_name} ${font} PATHS /usr/share/fonts/truetype
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        file(COPY ${ZIBSMS_TEST_FONT_${font_name}} DESTINATION ${zibsms_test_fonts})
    endforeach()
    list(APPEND zibsms_test_environment QT_QPA_FONTDIR=${zibsms_test_fonts})
endif()

# Wine hands the program a QT_* variable of the environment only when it is named WINEQT_*.
function(zibsms_set_qt_environment test)
    set(environment ${ARGN} ${zibsms_test_environment})
    if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine")
        list(TRANSFORM environment PREPEND WINE)
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
