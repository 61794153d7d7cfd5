#include <fstream>
#include <iostream>

#include "tools/delvescan/engine/FormatList.h"
#include "tools/delvescan/formats/BuiltInFormats.h"

// Writes the format list file that ships beside the scanner.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: delvescan_listgen <output>\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << delvescan::FormatListText(delvescan::BuiltInFormats());
  return out ? 0 : 1;
}
