# Writes vardel.1.gz and one vardel-<subcommand>.1.gz for each subcommand that `vardel --help`
# names as "vardel <subcommand> --help", with help2man, from the shell's own help.
# cmake -DSHELL=... -DOUTPUT=... -DVERSION=... -DHELP2MAN=... -DGZIP=... -DSECTIONS=...
#       -DBUILT_MODULE_DIR=... -DINSTALLED_MODULE_DIR=... -P ManualPages.cmake
# The pages go into OUTPUT/man1, what makes them into OUTPUT/work.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT}/man1 ${OUTPUT}/work)
set(work ${OUTPUT}/work)

# The help as an installed shell prints it to any user: the data folder below "~", the module in
# its installed folder, not this machine's home and build tree.
function(write_wrapper name subcommand)
    file(WRITE ${work}/${name}
        "#!/bin/sh\n"
        "HOME='~' XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen '${SHELL}' ${subcommand} \"$@\" \\\n"
        "    2>>'${work}/${name}.errors' |\n"
        "    sed 's|${BUILT_MODULE_DIR}/|${INSTALLED_MODULE_DIR}/|g'\n")
    file(CHMOD ${work}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# The page's one-line name: the description's first clause, as a manual names a command.
function(page_name help result)
    string(REGEX MATCH "\n([^\n:.;]+)" clause "${help}")
    string(STRIP "${CMAKE_MATCH_1}" clause)
    string(SUBSTRING "${clause}" 0 1 first)
    string(TOLOWER "${first}" first)
    string(SUBSTRING "${clause}" 1 -1 rest)
    set(${result} "${first}${rest}" PARENT_SCOPE)
endfunction()

function(write_page name subcommand)
    write_wrapper(${name} "${subcommand}")
    execute_process(COMMAND ${work}/${name} --help OUTPUT_VARIABLE help
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR help STREQUAL "")
        message(FATAL_ERROR "${name} --help failed (${status})")
    endif()
    page_name("${help}" description)
    execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --locale=C.UTF-8
            --version-string=${VERSION}
            "--name=${description}" "--source=Vardel ${VERSION}" "--manual=Vardel"
            ${ARGN} --output=${OUTPUT}/man1/${name}.1 ${work}/${name}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "help2man failed on ${name} (${status})")
    endif()
    execute_process(COMMAND ${GZIP} -9nf ${OUTPUT}/man1/${name}.1 RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${name}.1 (${status})")
    endif()
    set(help "${help}" PARENT_SCOPE)
endfunction()

write_wrapper(vardel "")
execute_process(COMMAND ${work}/vardel --help OUTPUT_VARIABLE help)
string(REGEX MATCHALL "vardel [a-z][a-z-]* --help" mentions "${help}")
set(subcommands)
foreach(mention ${mentions})
    string(REGEX REPLACE "vardel ([a-z-]+) --help" "\\1" subcommand "${mention}")
    list(APPEND subcommands ${subcommand})
endforeach()
list(REMOVE_DUPLICATES subcommands)

file(WRITE ${work}/subcommand.h2m "[SEE ALSO]\n.BR vardel (1)\n")
set(references)
foreach(subcommand ${subcommands})
    write_page(vardel-${subcommand} ${subcommand} --include=${work}/subcommand.h2m)
    list(APPEND references ".BR vardel-${subcommand} (1)")
endforeach()
list(JOIN references ",\n" see_also)
file(WRITE ${work}/see-also.h2m "[SEE ALSO]\n${see_also}\n")
write_page(vardel "" --include=${SECTIONS} --include=${work}/see-also.h2m)
