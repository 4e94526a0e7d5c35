// The text pdftotext reads back from a printed payroll document, so a test
// checks what a reader of the PDF sees rather than what was meant to be drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace tavoro::db::test_support {

// The files are named by the process too: the shards of one test program, and
// the test runs of other checkouts, share the temporary folder.
inline std::string pdf_text(const std::string& pdf, std::string_view name) {
  const std::string path =
      ::testing::TempDir() + std::string(name) + "-" + std::to_string(::getpid());
  {
    std::ofstream out(path + ".pdf", std::ios::binary);
    out << pdf;
  }
  const std::string command = "pdftotext -layout '" + path + ".pdf' '" + path + ".txt'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(path + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  std::remove((path + ".pdf").c_str());
  std::remove((path + ".txt").c_str());
  return text.str();
}

}  // namespace tavoro::db::test_support
