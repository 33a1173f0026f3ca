# Runs inside CPack once the files are staged: gzips the manual pages and adds
# usr/share/doc/tavrel/{copyright,changelog.gz}, as Debian policy wants them.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(NOT IS_DIRECTORY ${root}/usr)
    message(FATAL_ERROR "no usr/ in the staging folder ${root}")
endif()

find_program(GZIP gzip REQUIRED)
# Reproducible: no name or time stamp in the archive (gzip -n).
function(gzip_file file)
    execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${file} failed")
    endif()
endfunction()

# The pages the install put in place, named; one missing is a packaging fault.
foreach(page ${CPACK_TAVREL_MAN_PAGES})
    set(file ${root}/usr/share/man/${page})
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "manual page ${page} is not in the staging folder")
    endif()
    gzip_file(${file})
endforeach()

set(docDir ${root}/usr/share/doc/${CPACK_PACKAGE_NAME})
file(MAKE_DIRECTORY ${docDir})
file(COPY_FILE ${CPACK_TAVREL_DEBIAN_DIR}/copyright ${docDir}/copyright)
file(COPY_FILE ${CPACK_TAVREL_DEBIAN_DIR}/changelog ${docDir}/changelog)
gzip_file(${docDir}/changelog)
file(CHMOD ${docDir}/copyright ${docDir}/changelog.gz PERMISSIONS OWNER_READ OWNER_WRITE
     GROUP_READ WORLD_READ)
