# Writes a C++ source that holds a binary file's bytes as an array:
#   cmake -DINPUT=file -DOUTPUT=source.cpp -DNAMESPACE=ns -DSYMBOL=name -P embed_binary.cmake
# It defines `const std::uint8_t ns::name[]` and `const std::size_t ns::name_size`.
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${bytes}")
file(WRITE ${OUTPUT}
     "// Made by tools/embed_binary.cmake from ${INPUT}.\n#include <cstddef>\n#include <cstdint>\n"
     "namespace ${NAMESPACE} {\nextern const std::uint8_t ${SYMBOL}[] = {${array}};\n"
     "extern const std::size_t ${SYMBOL}_size = ${size};\n}\n")
