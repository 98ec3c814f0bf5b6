# cmake -DIN=<png> -DOUT=<cpp> -P embed_icon.cmake: the icon's bytes as app_icon_png().
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from icons/icon.png. Do not edit.\n#include \"vnk/shell/app_icon.hpp\"\n\nnamespace vnk::shell {\nnamespace {\nconst unsigned char kIcon[] = {\n${bytes}0};\n}  // namespace\n\nstd::string_view app_icon_png() { return {reinterpret_cast<const char*>(kIcon), sizeof kIcon - 1}; }\n\n}  // namespace vnk::shell\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
