/*
 * Exercises the file helpers against real pipes, links and temporary folders instead of fakes. The
 * read test runs a writer thread against a bounded reader, so both the limit and the end of the
 * data are reached through a live descriptor. The open test walks a table of names and compares
 * either the error or the facts of the opened descriptor. The removal test checks the folder's
 * remaining names after each kind of entry has been tried.
 */
#include "desktop/platform/file_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "desktop/platform/testing/temp_folder.hpp"

namespace tavoro::desktop::platform {
namespace {

// A pipe stands in for a file that keeps growing: its size says nothing.
Bytes read_from_writer(std::size_t written, std::size_t max_bytes) {
  int ends[2];
  EXPECT_EQ(::pipe(ends), 0);
  UniqueFd reader(ends[0]);
  // The thread's lambda owns the write end, so the end closes once the writer is done; that close
  // is what lets the reader see the end of the data.
  std::thread writer([fd = UniqueFd(ends[1]), written]() {
    const Bytes data(written, 0x5A);
    (void)write_all(fd.get(), data);
  });
  auto read = read_at_most(reader.get(), max_bytes, 0);
  reader.reset();  // a writer still blocked on a full pipe gets EPIPE and ends
  writer.join();
  EXPECT_TRUE(read);
  return read ? *read : Bytes{};
}

TEST(ReadAtMost, StopsAtTheLimitOrAtTheEnd) {
  // The default action of SIGPIPE would end the whole test process when the reader closes before
  // the writer has finished.
  std::signal(SIGPIPE, SIG_IGN);
  // The writer offers more than the limit, so the read has to stop at exactly 200,001 bytes.
  EXPECT_EQ(read_from_writer(300'000, 200'001).size(), 200'001u);
  EXPECT_EQ(read_from_writer(1'000, 200'001).size(), 1'000u);
  EXPECT_EQ(read_from_writer(0, 10).size(), 0u);
}

TEST(OpenForReadingNoFollow, OpensPlainFilesAndPipesAndRefusesLinks) {
  testing::TempFolder folder;
  folder.write("plain", "12345");
  folder.make_pipe("pipe");
  std::filesystem::create_directory(folder / "folder");
  std::filesystem::create_symlink(folder / "plain", folder / "link");
  struct Case {
    std::string name;
    std::error_code error;  // of the open
    bool plain_file;
    std::uintmax_t size;
  };
  const Case cases[] = {
      {"plain", {}, true, 5},
      {"pipe", {}, false, 0},  // opened at once: no writer is waited for
      {"folder", {}, false, 0},
      {"link", std::make_error_code(std::errc::too_many_symbolic_link_levels), false, 0},
      {"missing", std::make_error_code(std::errc::no_such_file_or_directory), false, 0},
  };
  for (const Case& c : cases) {
    const auto fd = open_for_reading_no_follow(folder / c.name);
    // A default error_code is false, so `{}` in the table means the open must succeed.
    if (c.error) {
      ASSERT_FALSE(fd) << c.name;
      EXPECT_EQ(fd.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(fd) << c.name << ": " << fd.error().message();
    const auto facts = open_file_facts(fd->get());
    ASSERT_TRUE(facts) << c.name;
    EXPECT_EQ(facts->plain_file, c.plain_file) << c.name;
    // The size is compared for plain files alone, since a folder's size depends on the file
    // system.
    if (c.plain_file) {
      EXPECT_EQ(facts->size, c.size) << c.name;
    }
  }
}

TEST(RemoveFile, RemovesFilesAndLinksButNeverFolders) {
  testing::TempFolder folder;
  folder.write("plain", "a");
  std::filesystem::create_directory(folder / "empty folder");
  std::filesystem::create_symlink(folder / "plain", folder / "link");
  // The link goes first, while its target exists, so the names that remain show that "plain" was
  // not touched.
  ASSERT_TRUE(remove_file(folder / "link"));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"empty folder", "plain"}));
  ASSERT_TRUE(remove_file(folder / "plain"));
  EXPECT_FALSE(remove_file(folder / "empty folder"));
  EXPECT_EQ(remove_file(folder / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"empty folder"});
}

}  // namespace
}  // namespace tavoro::desktop::platform
