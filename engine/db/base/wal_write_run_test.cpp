#include "db/base/wal_write_run.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tavoro::db {
namespace {

constexpr std::uint32_t kPageSize = 4096;
constexpr std::int64_t kFrame = 24 + kPageSize;

struct SinkCall {
  std::int64_t offset;
  std::size_t length;
};

// Records every write that reaches the file, and fails on demand.
struct RecordingFile {
  std::vector<SinkCall> calls;
  int fail_with = SQLITE_OK;

  static int sink(void* context, const void*, std::size_t length, std::int64_t offset) {
    auto& file = *static_cast<RecordingFile*>(context);
    file.calls.push_back({offset, length});
    return file.fail_with;
  }
};

void put_32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value >> 24);
  at[1] = static_cast<unsigned char>(value >> 16);
  at[2] = static_cast<unsigned char>(value >> 8);
  at[3] = static_cast<unsigned char>(value);
}

std::vector<unsigned char> wal_header() {
  std::vector<unsigned char> header(32, 0);
  put_32(header.data(), 0x377f0682);
  put_32(header.data() + 8, kPageSize);
  return header;
}

// Writes frame `index` as SQLite does: its header, then its page.
int write_frame(WalWriteRun& run, std::int64_t index, bool commit) {
  std::vector<unsigned char> header(24, 0);
  put_32(header.data(), static_cast<std::uint32_t>(index + 1));
  if (commit) put_32(header.data() + 4, 10);
  const std::int64_t offset = 32 + index * kFrame;
  if (const int rc = run.write(header.data(), 24, offset); rc != SQLITE_OK) return rc;
  const std::vector<unsigned char> page(kPageSize, 7);
  return run.write(page.data(), static_cast<int>(kPageSize), offset + 24);
}

class WalWriteRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run); }

  // A WAL begins with its header, which gives the page size.
  void start() {
    const auto header = wal_header();
    ASSERT_EQ(run->write(header.data(), 32, 0), SQLITE_OK);
  }

  RecordingFile file;
  std::unique_ptr<WalWriteRun> run = WalWriteRun::make(RecordingFile::sink, &file);
};

TEST_F(WalWriteRunTest, FramesOfACommitReachTheFileInOneWriteAsTheCommitPageIsWritten) {
  start();
  for (std::int64_t i = 0; i < 29; ++i) ASSERT_EQ(write_frame(*run, i, i == 28), SQLITE_OK);
  ASSERT_EQ(file.calls.size(), 1u);
  EXPECT_EQ(file.calls[0].offset, 0);
  EXPECT_EQ(file.calls[0].length, static_cast<std::size_t>(32 + 29 * kFrame));
  // A second commit starts a run of its own.
  for (std::int64_t i = 29; i < 32; ++i) ASSERT_EQ(write_frame(*run, i, i == 31), SQLITE_OK);
  ASSERT_EQ(file.calls.size(), 2u);
  EXPECT_EQ(file.calls[1].offset, 32 + 29 * kFrame);
  EXPECT_EQ(run->flush(), SQLITE_OK);
  EXPECT_EQ(file.calls.size(), 2u);
}

TEST_F(WalWriteRunTest, UncommittedFramesWaitUntilTheOwnerFlushesOrWritesElsewhere) {
  start();
  ASSERT_EQ(write_frame(*run, 0, false), SQLITE_OK);
  EXPECT_TRUE(file.calls.empty());
  // A rolled-back transaction's frames are overwritten from an earlier frame:
  // the run so far goes out first, then the new frames gather again.
  ASSERT_EQ(write_frame(*run, 0, false), SQLITE_OK);
  ASSERT_EQ(file.calls.size(), 1u);
  EXPECT_EQ(file.calls[0].length, static_cast<std::size_t>(32 + kFrame));
  ASSERT_EQ(run->flush(), SQLITE_OK);
  ASSERT_EQ(file.calls.size(), 2u);
  EXPECT_EQ(file.calls[1].offset, 32);
  // A write of another shape goes straight through, after the run.
  ASSERT_EQ(write_frame(*run, 1, false), SQLITE_OK);
  const unsigned char odd[5] = {};
  ASSERT_EQ(run->write(odd, 5, 1'000'000), SQLITE_OK);
  ASSERT_EQ(file.calls.size(), 4u);
  EXPECT_EQ(file.calls[2].offset, 32 + kFrame);
  EXPECT_EQ(file.calls[3].offset, 1'000'000);
}

TEST_F(WalWriteRunTest, AFailedCommitWriteIsThatCommitsFailureAndLeavesNothingWaiting) {
  start();
  ASSERT_EQ(write_frame(*run, 0, false), SQLITE_OK);
  file.fail_with = SQLITE_FULL;
  EXPECT_EQ(write_frame(*run, 1, true), SQLITE_FULL);
  file.fail_with = SQLITE_OK;
  const std::size_t after_failure = file.calls.size();
  EXPECT_EQ(run->flush(), SQLITE_OK);
  EXPECT_EQ(file.calls.size(), after_failure);
}

TEST_F(WalWriteRunTest, ACommitLargerThanTheRunIsWrittenInRunsWithItsCommitFrameLast) {
  start();
  constexpr std::int64_t kFrames = 600;  // about 2.4 MiB
  for (std::int64_t i = 0; i < kFrames; ++i) {
    ASSERT_EQ(write_frame(*run, i, i + 1 == kFrames), SQLITE_OK);
  }
  ASSERT_GT(file.calls.size(), 1u);
  std::int64_t next = 0;
  for (const SinkCall& call : file.calls) {
    EXPECT_EQ(call.offset, next);
    next += static_cast<std::int64_t>(call.length);
  }
  EXPECT_EQ(next, 32 + kFrames * kFrame);
}

TEST_F(WalWriteRunTest, FramesGatherOnlyOnceAHeaderGivesThePageSize) {
  ASSERT_EQ(write_frame(*run, 0, false), SQLITE_OK);
  EXPECT_EQ(file.calls.size(), 2u);
  // Recovery reads the header of a WAL it finds.
  const auto header = wal_header();
  run->note_read(header.data(), 32, 0);
  ASSERT_EQ(write_frame(*run, 1, true), SQLITE_OK);
  ASSERT_EQ(file.calls.size(), 3u);
  EXPECT_EQ(file.calls[2].length, static_cast<std::size_t>(kFrame));
}

}  // namespace
}  // namespace tavoro::db
