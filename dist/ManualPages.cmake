# Writes vardel.1.gz and one vardel-<subcommand>.1.gz for each subcommand that `vardel --help`
# names as "vardel <subcommand> --help", with help2man, from the shell's own help.
# cmake -DSHELL=... -DOUTPUT=... -DVERSION=... -DHELP2MAN=... -DGZIP=... -DSECTIONS=...
#       -DBUILT_MODULE_DIR=... -DINSTALLED_MODULE_DIR=... -P ManualPages.cmake
# The pages go into OUTPUT/man1, what makes them into OUTPUT/work.
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT}/man1 ${OUTPUT}/work)
set(work ${OUTPUT}/work)

# The help as an installed shell prints it to any user: the data folder below "~", the module in
# its installed folder, not this machine's home and build tree. help2man knows the usage line and
# the options' heading by their English names; the pages get their Spanish ones afterwards.
function(write_wrapper name subcommand)
    file(WRITE ${work}/${name}
        "#!/bin/sh\n"
        "HOME='~' XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen '${SHELL}' ${subcommand} \"$@\" \\\n"
        "    2>>'${work}/${name}.errors' |\n"
        "    sed -e 's|${BUILT_MODULE_DIR}/|${INSTALLED_MODULE_DIR}/|g' \\\n"
        "        -e '1s/^Uso: /Usage: /' -e 's/^Opciones:$/Options:/'\n")
    file(CHMOD ${work}/${name} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# The page's one-line name: the first clause of the description's first paragraph, as a manual
# names a command.
function(page_name help result)
    string(REGEX MATCH "\n([^\n]+(\n[^\n]+)*)" paragraph "${help}")
    string(REPLACE "\n" " " paragraph "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^[^:.;]+" clause "${paragraph}")
    string(STRIP "${clause}" clause)
    string(SUBSTRING "${clause}" 0 1 first)
    string(TOLOWER "${first}" first)
    string(SUBSTRING "${clause}" 1 -1 rest)
    set(${result} "${first}${rest}" PARENT_SCOPE)
endfunction()

# help2man names the sections it makes itself, and the month of the date, in English.
set(spanish_months enero febrero marzo abril mayo junio julio agosto septiembre octubre noviembre
    diciembre)
function(write_in_spanish page)
    file(READ ${page} text)
    foreach(heading "NAME;NOMBRE" "SYNOPSIS;SINOPSIS" "DESCRIPTION;DESCRIPCIÓN"
            "OPTIONS;OPCIONES")
        list(GET heading 0 english)
        list(GET heading 1 spanish)
        string(REPLACE "\n.SH ${english}\n" "\n.SH ${spanish}\n" text "${text}")
    endforeach()
    string(REGEX MATCH "\n\\.TH [^\n]*" title "${text}")
    string(TIMESTAMP year "%Y")
    string(TIMESTAMP month "%m")
    math(EXPR month "${month} - 1")
    list(GET spanish_months ${month} month)
    string(REGEX REPLACE "^(\n\\.TH [^ ]+ \"[^\"]*\" )\"[^\"]*\"" "\\1\"${month} de ${year}\""
        spanish_title "${title}")
    # Hyphens by the English patterns would break Spanish words, and options, wrongly.
    string(REPLACE "${title}" "${spanish_title}\n.nh" text "${text}")
    file(WRITE ${page} "${text}")
endfunction()

function(write_page name subcommand)
    write_wrapper(${name} "${subcommand}")
    execute_process(COMMAND ${work}/${name} --help OUTPUT_VARIABLE help
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR help STREQUAL "")
        message(FATAL_ERROR "${name} --help failed (${status})")
    endif()
    page_name("${help}" description)
    # The texts are UTF-8, which help2man's default locale would turn into question marks; the
    # name goes in a file, which help2man reads as text, unlike an option's bytes.
    file(WRITE ${work}/${name}.name.h2m "[NAME]\n${name} \\- ${description}\n")
    execute_process(COMMAND ${HELP2MAN} --locale=C.UTF-8 --no-info --no-discard-stderr
            --section=1 --version-string=${VERSION} --include=${work}/${name}.name.h2m
            "--source=Vardel ${VERSION}" "--manual=Vardel" ${ARGN}
            --output=${OUTPUT}/man1/${name}.1 ${work}/${name}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "help2man failed on ${name} (${status})")
    endif()
    write_in_spanish(${OUTPUT}/man1/${name}.1)
    execute_process(COMMAND ${GZIP} -9nf ${OUTPUT}/man1/${name}.1 RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${name}.1 (${status})")
    endif()
    set(help "${help}" PARENT_SCOPE)
endfunction()

write_wrapper(vardel "")
execute_process(COMMAND ${work}/vardel --help OUTPUT_VARIABLE help)
# The help wraps its lines where it must, even between the words of a mention.
string(REGEX MATCHALL "vardel[ \n]+[a-z][a-z-]*[ \n]+--help" mentions "${help}")
set(subcommands)
foreach(mention ${mentions})
    string(REGEX REPLACE "vardel[ \n]+([a-z-]+)[ \n]+--help" "\\1" subcommand "${mention}")
    list(APPEND subcommands ${subcommand})
endforeach()
list(REMOVE_DUPLICATES subcommands)

file(WRITE ${work}/subcommand.h2m "[VÉASE TAMBIÉN]\n.BR vardel (1)\n")
set(references)
foreach(subcommand ${subcommands})
    write_page(vardel-${subcommand} ${subcommand} --include=${work}/subcommand.h2m)
    list(APPEND references ".BR vardel-${subcommand} (1)")
endforeach()
list(JOIN references ",\n" see_also)
file(WRITE ${work}/see-also.h2m "[VÉASE TAMBIÉN]\n${see_also}\n")
write_page(vardel "" --include=${SECTIONS} --include=${work}/see-also.h2m)
