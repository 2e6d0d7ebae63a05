# The build step of kova_embed: writes <source>, in which <function> returns <files> under their names in <folder>.
set(entries "")
foreach(file IN LISTS files)
    file(RELATIVE_PATH name ${folder} ${file})
    file(SIZE ${file} size)
    file(READ ${file} bytes HEX)
    string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${bytes}")
    string(APPEND entries "        {\"${name}\", {\"${bytes}\", ${size}}},\n")
endforeach()

file(WRITE ${source} "#include \"embedded.hpp\"

std::span<const kova::EmbeddedFile> ${function}() {
    static constexpr kova::EmbeddedFile files[] = {
${entries}    };
    return files;
}
")
