# kova_embed(<name> <function> <pattern>...)
#
# Makes the library kova_<name>, which holds the files under the current folder that match a pattern. It defines
#     std::span<const kova::EmbeddedFile> <function>();
# which embedded.hpp in that folder declares.
function(kova_embed name function)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/embedded.cpp)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARGN})
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/write_embedded.cmake)
    add_custom_command(
        OUTPUT ${source}
        COMMAND ${CMAKE_COMMAND} -Dsource=${source} -Dfunction=${function} -Dfolder=${folder} "-Dfiles=${files}"
                -P ${script}
        DEPENDS ${files} ${script}
        COMMENT "Embedding ${name}"
        VERBATIM)
    add_library(kova_${name} STATIC ${source})
    target_include_directories(kova_${name} PRIVATE ${folder} ${PROJECT_SOURCE_DIR})
endfunction()
