# kova_layer(<name> <folder> [<layer below>])
#
# Makes the library kova_<name> from every source under <folder>. A layer sees the one below it, and nothing above.
function(kova_layer name folder)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.hpp)
    add_library(kova_${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    if(ARGC GREATER 2)
        target_link_libraries(kova_${name} PUBLIC kova_${ARGV2})
    endif()
endfunction()
