// Seeds of the fcsetup.ini reader: the game's display settings in its line forms.
#include "seeds.hpp"

namespace vnk::fuzz_seeds {

void write_ini_seeds(SeedWriter& out) {
  out.write("fcsetup", "fullscreen_crlf",
            "DISPLAY_WIDTH = 1920\r\nDISPLAY_HEIGHT = 1080\r\nFULLSCREEN = 1\r\nWINDOWED_BORDERLESS = 0\r\nVSYNC = 1\r\n");
  out.write("fcsetup", "borderless_lf", "fullscreen=+0\nwindowed_borderless = 1\nRENDERINGQUALITY = 2");
  out.write("fcsetup", "odd_lines", "\xEF\xBB\xBF[section]\n FULLSCREEN\t= -1 \n\nWINDOWED_BORDERLESS = x\r\nno value line\n= 3\n");
}

}  // namespace vnk::fuzz_seeds
