# The whole build instrumented by the sanitizers in ZIBSMS_SANITIZERS, every report fatal, and, for
# the fuzz targets, for coverage too. Included before any target.
if(ZIBSMS_SANITIZERS)
    list(JOIN ZIBSMS_SANITIZERS "," zibsms_sanitizers)
    add_compile_options(-fsanitize=${zibsms_sanitizers} -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${zibsms_sanitizers})
endif()
if(ZIBSMS_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
