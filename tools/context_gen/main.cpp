// tavoro_context_gen --config <host-config.json> --web <folder> --out <file.cpp>
//                    [--quality <0..11>]
// Writes the generated host context; the output file is left untouched when its
// text would not change, so an unchanged web build recompiles nothing.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "context_gen.hpp"

namespace {

int fail(const std::string& why) {
  std::cerr << "tavoro_context_gen: " << why << "\n";
  return 1;
}

// ok tells whether the file could be opened. An empty file counts as read: the failed insertion
// marks the text stream, not the input.
std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ok = static_cast<bool>(in);
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options{{"--quality", "11"}};
  // Arguments are taken as name and value pairs, and a repeated name keeps its last value. A final
  // name without a value is not stored, so a required one is then reported as missing.
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  for (const char* required : {"--config", "--web", "--out"}) {
    if (!options.contains(required)) return fail(std::string("missing ") + required);
  }
  const int quality = std::atoi(options["--quality"].c_str());
  if (quality < 0 || quality > 11) return fail("--quality must be 0 to 11");

  bool ok = false;
  const std::string config_text = read_file(options["--config"], ok);
  if (!ok) return fail("cannot read " + options["--config"]);
  auto config = tavoro::tools::read_host_config(config_text);
  if (!config) return fail(config.error());
  auto assets = tavoro::tools::read_web_folder(options["--web"]);
  if (!assets) return fail(assets.error());
  auto source = tavoro::tools::emit_context_source(*config, *assets, quality);
  if (!source) return fail(source.error());

  // A missing output file is no error here: ok turns false and the file is written below.
  const std::string previous = read_file(options["--out"], ok);
  if (ok && previous == *source) return 0;
  std::ofstream out(options["--out"], std::ios::binary | std::ios::trunc);
  out << *source;
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows in
  // the check that follows.
  out.close();
  if (!out) return fail("cannot write " + options["--out"]);
  return 0;
}
