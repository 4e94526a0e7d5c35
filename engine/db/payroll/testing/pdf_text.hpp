// The text pdftotext reads back from a printed payroll document, so a test
// checks what a reader of the PDF sees rather than what was meant to be drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace tavoro::db::test_support {

// The files are named by the test too: the shards of one test program share
// the temporary folder, and two tests may print papers of the same name.
inline std::string pdf_text(const std::string& pdf, std::string_view name) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string path =
      ::testing::TempDir() + test->test_suite_name() + "-" + test->name() + "-" + std::string(name);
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
