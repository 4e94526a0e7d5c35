// tavoro_catalogue_gen [--out <file>]
// Writes the interface's method catalogue module (to standard output without
// --out); the file is left untouched when its text would not change.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "catalogue_gen.hpp"

int main(int argc, char** argv) {
  const std::string source = tavoro::tools::catalogue_source();
  if (argc == 1) {
    std::cout << source;
    return 0;
  }
  if (argc != 3 || std::string_view(argv[1]) != "--out") {
    std::cerr << "usage: tavoro_catalogue_gen [--out <file>]\n";
    return 2;
  }
  const std::string path = argv[2];
  std::ostringstream previous;
  if (std::ifstream in(path, std::ios::binary); in) previous << in.rdbuf();
  if (previous.str() == source) return 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << source;
  if (!out.flush()) {
    std::cerr << "tavoro_catalogue_gen: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}
