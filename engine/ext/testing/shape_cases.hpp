// Checks of a manifest record's JSON forms for the tests of each record: both
// readers on one text, what the writers give back, and the refusals.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "core/compact_text.hpp"
#include "core/json_text.hpp"
#include "ext/manifest_shape.hpp"

namespace tavoro::ext::testing {

// A text and what the writers give back for it.
struct Written {
  std::string text;
  std::string written;
};

// A text and the message both readers refuse it with.
struct Refused {
  std::string text;
  std::string message;
};

template <class Record>
ReadResult<Record> read_text_record(std::string_view text) {
  return read_text_as<RecordKind<Record>>(text);
}

// The value reader on the text's value tree (a name given twice keeps its last value).
template <class Record>
ReadResult<Record> read_tree_record(std::string_view text) {
  auto tree = core::read_value_tree(text);
  if (!tree) return std::unexpected(std::move(tree).error());
  return read_value_as<RecordKind<Record>>(*tree);
}

// Both readers give the same record, written back as `written` in text and as
// its value tree; and what either writer gave reads back to that record.
template <class Record>
ReadResult<Record> expect_writes_back(std::string_view text, std::string_view written) {
  SCOPED_TRACE(std::string(text));
  auto from_text = read_text_record<Record>(text);
  if (!from_text) {
    ADD_FAILURE() << describe(from_text.error());
    return from_text;
  }
  EXPECT_EQ(read_tree_record<Record>(text), from_text);
  EXPECT_EQ(text_of<RecordKind<Record>>(*from_text), written);
  const Json tree = RecordKind<Record>::tree(*from_text);
  EXPECT_EQ(core::tree_text(tree), core::tree_text(core::read_value_tree(written).value()));
  EXPECT_EQ(read_value_as<RecordKind<Record>>(tree), from_text);
  EXPECT_EQ(read_text_record<Record>(written), from_text);
  return from_text;
}

inline std::string unplaced(ReadError error) {
  error.line = error.column = 0;
  return describe(error);
}

// Both readers refuse the text with the message (the text reader's place left out).
template <class Record>
void expect_refused(std::string_view text, std::string_view message) {
  SCOPED_TRACE(std::string(text));
  const auto from_text = read_text_record<Record>(text);
  const auto from_tree = read_tree_record<Record>(text);
  ASSERT_FALSE(from_text);
  ASSERT_FALSE(from_tree);
  EXPECT_EQ(unplaced(from_text.error()), message);
  EXPECT_EQ(unplaced(from_tree.error()), message);
}

// A key given twice: refused in text, the later value kept in a value.
template <class Record>
ReadResult<Record> expect_duplicate_refused_in_text(std::string_view text, std::string_view key) {
  SCOPED_TRACE(std::string(text));
  const auto from_text = read_text_record<Record>(text);
  EXPECT_FALSE(from_text);
  if (!from_text) {
    EXPECT_EQ(unplaced(from_text.error()), "duplicate field `" + std::string(key) + "`");
  }
  auto from_tree = read_tree_record<Record>(text);
  if (!from_tree) ADD_FAILURE() << describe(from_tree.error());
  return from_tree;
}

template <class Record>
void expect_all_write_back(std::span<const Written> cases) {
  for (const Written& c : cases) expect_writes_back<Record>(c.text, c.written);
}

template <class Record>
void expect_all_refused(std::span<const Refused> cases) {
  for (const Refused& c : cases) expect_refused<Record>(c.text, c.message);
}

}  // namespace tavoro::ext::testing
