// What the book benchmarks share: a folder of its own for each benchmark's book,
// removed with it (under TMPDIR when that is set, so a run can compare file
// systems), and a book file opened as the books host opens it.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "db/books_file.hpp"
#include "host_services.hpp"

namespace tavoro::db {

class TempBook {
 public:
  TempBook() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavoro-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  TempBook(const TempBook&) = delete;
  TempBook& operator=(const TempBook&) = delete;
  ~TempBook() { std::filesystem::remove_all(dir_); }

  std::string path() const { return (dir_ / "books.sqlite3").string(); }

 private:
  std::filesystem::path dir_;
};

inline BooksContext open_or_abort(const std::string& path) {
  auto books = open_books_file(path, tools::utc_now_rfc3339, tools::random_uuid_v4);
  if (!books) std::abort();
  return std::move(*books);
}

}  // namespace tavoro::db
