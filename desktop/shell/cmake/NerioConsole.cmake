# nerio_console_table(<name> <folder>): generates <name>.cpp, the brotli table of every file of a console
# build folder, and sets <name>_SOURCE to it. The generator runs at every build but rewrites the file only
# when the folder's listing changed; it fails the build with a plain message when the folder holds no
# console build.
function(nerio_console_table name folder)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_target(${name}
    COMMAND embed_console ${folder} ${output}
    BYPRODUCTS ${output}
    DEPENDS embed_console
    COMMENT "Checking the embedded console files in ${folder}"
    VERBATIM)
  set(${name}_SOURCE ${output} PARENT_SCOPE)
endfunction()

# nerio_embed_bytes(<output .cpp> <file> <function>): a C++ source defining
# `std::span<const unsigned char> nerio::shell::<function>()` over the file's bytes, made at configure time.
function(nerio_embed_bytes output file function)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  file(CONFIGURE OUTPUT ${output} CONTENT "// Generated from ${file}; do not edit.
#include <span>

namespace nerio::shell {
namespace {
constexpr unsigned char kBytes[] = {
    ${bytes}
};
}  // namespace

std::span<const unsigned char> ${function}() noexcept { return kBytes; }

}  // namespace nerio::shell
" @ONLY)
endfunction()
