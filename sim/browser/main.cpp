// sim-browser PAGE.json OUTDIR: runs one page description (README.md).
#include <iostream>
#include <string>

#include "sim/browser/browser.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sim-browser PAGE.json OUTDIR\n";
    return 2;
  }
  return sim_browser::RunPageFile(argv[1], argv[2], std::cerr);
}
