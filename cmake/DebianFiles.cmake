# What Debian's policy asks of a package beside the program: the machine-readable copyright
# file, the changelog and the manual page, the last two compressed with gzip -9n (no name or
# time in the header, so the package's bytes stay the same). Included from Install.cmake.
set(zibsms_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

function(zibsms_gzip source output)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${output}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()

zibsms_gzip(${PROJECT_SOURCE_DIR}/debian/changelog ${zibsms_generated}/changelog.gz)
zibsms_gzip(${PROJECT_SOURCE_DIR}/docs/zibsms.1 ${zibsms_generated}/zibsms.1.gz)
install(FILES ${PROJECT_SOURCE_DIR}/debian/copyright ${zibsms_generated}/changelog.gz
    DESTINATION ${zibsms_doc_dir})
install(FILES ${zibsms_generated}/zibsms.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
