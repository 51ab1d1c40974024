# The site's build id and its copy, run by the build (cmake -P):
#   -DSOURCE=top -DHEADER=file.h   the id, made from every file the site is built from, as a C++
#                                  header for the module; the header is written only when the id
#                                  changes, so an unchanged site builds nothing again
#   -DSOURCE=top -DHEADER=file.h -DSITE=folder -DVERSION_TEXT=5.0-CURRENT
#                                  also copies web/* into folder with @PISAREL_BUILD@ in the
#                                  page, its scripts and the service worker replaced by the id
#                                  and @PISAREL_VERSION_TEXT@ by the version,
#                                  and each script's imports of the site's scripts ('./NAME.js')
#                                  asked for as ./NAME.js?build=ID; and the examples' sample
#                                  document and plain text beside them
# The page, the module and the service worker carry the same id, so each can tell a part of
# another build of the site (see web/update.js); and as every script of a build has addresses
# of its own, no cache in the browser can give one of another build in its place.
file(GLOB_RECURSE inputs RELATIVE ${SOURCE} ${SOURCE}/src/*.cpp ${SOURCE}/src/*.h
     ${SOURCE}/web/* ${SOURCE}/FONTS/*.fnt ${SOURCE}/src/web/CMakeLists.txt)
list(APPEND inputs CMakeLists.txt) # the version
list(SORT inputs)
set(all "")
foreach(input IN LISTS inputs)
    file(SHA256 ${SOURCE}/${input} hash)
    string(APPEND all "${input} ${hash}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING ${id} 0 16 id)

set(header "// Made by the build: the id of this build of the site.\n#pragma once\n#define PISAREL_BUILD_ID \"${id}\"\n")
set(old "")
if(EXISTS ${HEADER})
    file(READ ${HEADER} old)
endif()
if(NOT old STREQUAL header)
    file(WRITE ${HEADER} "${header}")
endif()

if(DEFINED SITE)
    file(GLOB sources ${SOURCE}/web/*)
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME)
        if(name MATCHES "\\.(html|js)$")
            file(READ ${source} text)
            string(REPLACE "@PISAREL_BUILD@" "${id}" text "${text}")
            string(REPLACE "@PISAREL_VERSION_TEXT@" "${VERSION_TEXT}" text "${text}")
            string(REGEX REPLACE "'\\./([a-z_]+)\\.js'" "'./\\1.js?build=${id}'" text "${text}")
            set(kept "")
            if(EXISTS ${SITE}/${name})
                file(READ ${SITE}/${name} kept)
            endif()
            if(NOT kept STREQUAL text)
                file(WRITE ${SITE}/${name} "${text}")
            endif()
        else()
            file(COPY_FILE ${source} ${SITE}/${name} ONLY_IF_DIFFERENT)
        endif()
    endforeach()
    # The sample document and the plain text example, for #src=sample.psr and #src=sample.txt.
    foreach(name sample.psr sample.txt)
        file(COPY_FILE ${SOURCE}/examples/${name} ${SITE}/${name} ONLY_IF_DIFFERENT)
    endforeach()
endif()
