// Workbooks saved by LibreOffice, where it is installed: the grammar's flat
// spreadsheets of typed cells opened and saved as each workbook format the readers
// take, many files to one run of the office suite. Its profile is a folder of its
// own, so runs beside each other never share one. The suite is started without a
// shell, each file its own argument.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tavoro::importers::testing {

// The workbook formats the readers take, as the file's extension and the office
// suite's name for saving it.
struct SavedFormat {
  const char* extension;
  const char* filter;
};
inline constexpr SavedFormat kSavedFormats[] = {{"xlsx", "xlsx"}, {"xls", "xls:MS Excel 97"}};

// Files to one run of the suite: a run's start costs about a second.
inline constexpr std::size_t kFilesPerRun = 200;
inline constexpr int kPasses = 3;

inline bool run_program(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool office_present() {
  return run_program({"soffice", "--version"});
}

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Saves each flat spreadsheet (its stem and its text) in `folder` as <stem>.<extension>
// of every format; false where the suite is missing or a workbook did not come out.
inline bool office_saved(const std::filesystem::path& folder,
                         const std::vector<std::pair<std::string, std::string>>& sheets) {
  namespace fs = std::filesystem;
  const fs::path work = fs::temp_directory_path() / ("tavoro-office-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "in");
  std::vector<std::string> inputs;
  for (const auto& [stem, text] : sheets) {
    const fs::path path = work / "in" / (stem + ".fods");
    std::ofstream(path, std::ios::binary) << text;
    inputs.push_back(path.string());
    // A workbook left from an earlier run would pass for this run's.
    for (const SavedFormat& format : kSavedFormats) {
      fs::remove(folder / (stem + "." + format.extension));
    }
  }
  bool saved = true;
  for (const SavedFormat& format : kSavedFormats) {
    // A run may end content before its last file (the .xls filter stops after some
    // two hundred and fifty, saying nothing): what did not come out is run again.
    std::vector<std::size_t> pending(sheets.size());
    for (std::size_t i = 0; i < pending.size(); ++i) pending[i] = i;
    for (int pass = 0; pass < kPasses && !pending.empty(); ++pass) {
      for (std::size_t at = 0; at < pending.size(); at += kFilesPerRun) {
        std::vector<std::string> args = {
            "soffice",      "-env:UserInstallation=file://" + (work / "profile").string(),
            "--headless",   "--convert-to",
            format.filter,  "--outdir",
            folder.string()};
        for (std::size_t i = at; i < std::min(pending.size(), at + kFilesPerRun); ++i) {
          args.push_back(inputs[pending[i]]);
        }
        run_program(args);
      }
      std::erase_if(pending, [&](std::size_t i) {
        return fs::exists(folder / (sheets[i].first + "." + format.extension));
      });
    }
    if (!pending.empty()) {
      std::fprintf(stderr, "LibreOffice saved no .%s of %zu files\n", format.extension,
                   pending.size());
      saved = false;
    }
  }
  fs::remove_all(work);
  return saved;
}

}  // namespace tavoro::importers::testing
