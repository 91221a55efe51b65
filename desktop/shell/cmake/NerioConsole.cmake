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
