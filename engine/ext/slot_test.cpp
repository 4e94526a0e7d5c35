/*
 * Checks the reading and writing of slots in object and array form, the messages for refused
 * input, and the lookup by id.
 */
#include "ext/slot.hpp"

#include <gtest/gtest.h>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

// An empty filter `{}` is a value and is kept, unlike null. Inside a filter a repeated key is not
// refused: of the two `type` members the later, `mobile`, remains. The kind is not judged here, so
// `ref<Role>` and a bare `money.account` both pass.
TEST(Slots, SlotsWriteBackTheirKeysInOrderLeavingOutFalseAndNone) {
  const testing::RoundTrip cases[] = {
      {R"({"id":"payer","kind":"ref<money.account>"})",
       R"({"id":"payer","kind":"ref<money.account>"})"},
      {R"({"label":null,"required":false,"filter":null,"kind":"ref<role>","id":"r"})",
       R"({"id":"r","kind":"ref<role>"})"},
      {R"({"id":"r","kind":"ref<Role>","filter":{},"required":true})",
       R"({"id":"r","kind":"ref<Role>","filter":{},"required":true})"},
      {R"({"id":"a","kind":"money.account","filter":{"type":"bank","kind":"x","type":"mobile"}})",
       R"({"id":"a","kind":"money.account","filter":{"kind":"x","type":"mobile"}})"},
      {R"(["a","ref<person>"])", R"({"id":"a","kind":"ref<person>"})"},
      {R"(["a","ref<person>",null,false,"Approver"])",
       R"({"id":"a","kind":"ref<person>","label":"Approver"})"},
  };
  testing::expect_round_trips<RecordKind<Slot>>(cases);
}

// Null is refused for `required` although the key may be absent, because it is defaulted and not
// optional. The array `["a"]` stops short of the required `kind`, and six elements are one too
// many.
TEST(Slots, ReadersRefuseByTheSharedRules) {
  const testing::Refusal cases[] = {
      {R"({"id":"a","kind":"k","filter":[]})", "invalid type: sequence, expected a map"},
      {R"({"id":"a","kind":"k","filter":"bank"})",
       R"(invalid type: string "bank", expected a map)"},
      {R"({"id":"a","kind":"k","required":null})", "invalid type: null, expected a boolean"},
      {R"({"id":"a","kind":null})", "invalid type: null, expected a string"},
      {R"({"kind":"k"})", "missing field `id`"},
      {R"({"id":"a","kind":"k","default":"x"})",
       "unknown field `default`, expected one of `id`, `kind`, `filter`, `required`, `label`"},
      {R"(["a"])", "invalid length 1, expected struct Slot with 5 elements"},
      {R"(["a","k",null,false,null,null])",
       "invalid length 6, expected struct Slot with 5 elements"},
  };
  testing::expect_refused<RecordKind<Slot>>(cases);
}

TEST(Slots, ASlotIsFoundByItsExactIdTheFirstWinning) {
  // Two slots share the id `boss` and differ in kind, so the kind tells which one was found.
  const auto slots =
      read_text_as<RecordListKind<Slot>>(
          R"([["payer","ref<money.account>"],["boss","ref<person>"],["boss","ref<role>"]])")
          .value();
  // An assertion that ends the test on failure, because the next line dereferences the result.
  ASSERT_NE(find_slot(slots, "boss"), nullptr);
  EXPECT_EQ(find_slot(slots, "boss")->kind, "ref<person>");
  EXPECT_EQ(find_slot(slots, "Boss"), nullptr);
}

}  // namespace
}  // namespace tavoro::ext
