/*
 * Checks the approval shape through the shared round-trip and refusal helpers. A round trip pairs
 * the JSON read with the JSON expected back, and a refusal pairs bad JSON with the exact error
 * text, so rewording a message or reordering a key table shows up here.
 */
#include "ext/record_approval.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ext/testing/manifest_reading.hpp"

namespace tavoro::ext {
namespace {

using ApprovalKind = RecordKind<Approval>;
using testing::Refusal;
using testing::RoundTrip;

// Covers the difference between an absent policy and an empty one: a null policyTemplate
// disappears on writing, while its empty `steps` list is kept because that key is required.
TEST(ApprovalShape, WritesOnlyWhatIsPresentAndEveryStepList) {
  // Output follows the order of the key table, not of the input. Structs may also come as arrays,
  // so the step `["second"]` is written back as an object with `slot`.
  const RoundTrip trips[] = {
      {R"({"submitAction":"submit"})", R"({"submitAction":"submit"})"},
      {R"({"submitAction":"submit","amountField":null,"policyTemplate":null})",
       R"({"submitAction":"submit"})"},
      {R"({"policyTemplate":{"steps":[]},"submitAction":"submit"})",
       R"({"submitAction":"submit","policyTemplate":{"steps":[]}})"},
      // A minimum is text in whatever form; the validator judges it.
      {R"({"amountField":"cost","submitAction":"submit","policyTemplate":{"steps":)"
       R"([{"slot":"first"},["second"]],"minAmount":"5,000 or so"}})",
       R"({"amountField":"cost","submitAction":"submit","policyTemplate":{"minAmount":)"
       R"("5,000 or so","steps":[{"slot":"first"},{"slot":"second"}]}})"},
      {R"([null,"submit"])", R"({"submitAction":"submit"})"},
      {R"([null,"submit",[null,[]]])",
       R"({"submitAction":"submit","policyTemplate":{"steps":[]}})"},
  };
  testing::expect_round_trips<ApprovalKind>(trips);
  // An unset approval becomes a JSON null when asked for as a value of its own, whereas an unset
  // key inside a record is left out.
  EXPECT_EQ(value_or_null<ApprovalKind>(std::nullopt), Json(nullptr));
}

TEST(ApprovalShape, RefusesWhatIsNotAnApproval) {
  // Array forms are held to a length. `["submit"]` fails because its one element stands for
  // amountField and the required submitAction has no place, and a fourth element is refused even
  // when the first three are good.
  const Refusal refusals[] = {
      {R"("submit")", R"(invalid type: string "submit", expected struct Approval)"},
      {R"({"amountField":"cost"})", "missing field `submitAction`"},
      {R"({"submitAction":"s","policyTemplate":{"minAmount":"$param.limit"}})",
       "missing field `steps`"},
      {R"({"submitAction":"s","policyTemplate":{"minAmount":5000,"steps":[]}})",
       "invalid type: integer `5000`, expected a string"},
      {R"({"submitAction":"s","policyTemplate":{"steps":null}})",
       "invalid type: null, expected a sequence"},
      {R"({"submitAction":"s","policyTemplate":{"steps":["approver"]}})",
       R"(invalid type: string "approver", expected struct PolicyStep)"},
      {R"({"submitAction":"s","policyTemplate":{"steps":[{"role":"Owner"}]}})",
       "unknown field `role`, expected `slot`"},
      {R"({"submitAction":"s","policyTemplate":"default"})",
       R"(invalid type: string "default", expected struct PolicyTemplate)"},
      {R"({"submitAction":"s","approver":"x"})",
       "unknown field `approver`, expected one of `amountField`, `submitAction`, "
       "`policyTemplate`"},
      {R"(["submit"])", "invalid length 1, expected struct Approval with 3 elements"},
      {R"([null,"s",null,1])", "invalid length 4, expected struct Approval with 3 elements"},
      {R"({"submitAction":"s","policyTemplate":["$param.limit"]})",
       "invalid length 1, expected struct PolicyTemplate with 2 elements"},
      {R"({"submitAction":"s","policyTemplate":{"steps":[[]]}})",
       "invalid length 0, expected struct PolicyStep with 1 element"},
  };
  testing::expect_refused<ApprovalKind>(refusals);
}

}  // namespace
}  // namespace tavoro::ext
