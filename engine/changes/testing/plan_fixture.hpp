// A plan that holds every kind of member a plan has (each undo variant, a line
// with and one without a value before, value trees of every number kind), with
// its compact text: tests of the plan's exact bytes and of the records that
// carry a plan start from it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "changes/json_text.hpp"
#include "changes/plan_record.hpp"

namespace tavoro::changes::testing {

// `value()` unwraps the result with no check before it, so the text given must be readable.
inline core::Json tree_of(std::string_view text) {
  return read_value_tree(text).value();
}

// Members not set here keep their defaults, which the expected text still spells out: `warnings`
// as an empty array and `reversible` as false, for example.
inline AiPreview fixture_preview() {
  AiPreview preview;
  preview.file_previews = {
      AiFilePreview{1, "Payroll file", 3, ReadMoney{123456, "KES 1,234.56"}, false}};
  preview.title = "Pay rent";
  // The quotes and the line break force escapes in the written text.
  preview.summary = "Pays the \"March\" rent\n";
  preview.action_class = AiActionClass::MoneyOut;
  preview.classes = {AiActionClass::Post, AiActionClass::MoneyOut};
  preview.amount = 250000;
  preview.interpretation = {"Pay the landlord"};
  // The second line has no value before, and its text leaves `before` out instead of writing null.
  preview.lines = {ChangeSetPreviewLinesItem{"Bill B-1", "open", "paid"},
                   ChangeSetPreviewLinesItem{"Stock", std::nullopt, "4"}};
  preview.effects = {ChangeSetPreviewEffectsItem{"Bank", -250000, "KES"}};
  preview.irreversible = {"The payment file"};
  preview.tainted = true;
  preview.taint_sources = {AiTaintSource::Statement, AiTaintSource::ForeignAuthor};
  preview.value_sources = {AiValueSource{"operations[0].amount", "statement line 4", false}};
  preview.approval_required = true;
  preview.step_count = 7;
  return preview;
}

inline Plan fixture_plan() {
  Plan plan;
  plan.preview = fixture_preview();
  // Numbers of three kinds must stay apart: 1.5, a whole float written as 100.0 and the integer
  // -3. The keys of the first tree are given as `id`, `amount` but appear in the text as `amount`,
  // `id`.
  plan.steps = {
      Step{"payBill", {tree_of(R"({"id":"b-1","amount":250000})"), core::Json("2026-03-01")}},
      Step{"recordStockMove",
           {core::Json(1.5), core::Json(100.0), core::Json(std::int64_t{-3}), core::Json(nullptr),
            core::Json(true)}},
  };
  plan.pre = {Assertion{"getBill", {core::Json("b-1")}, tree_of(R"({"status":"open"})"), {"b-1"}}};
  plan.expected = {tree_of(R"({"paid":true})"), core::Json(nullptr)};
  plan.post_expected = {core::Json::array()};
  plan.dedup_keys = {"bill.pay:b-1:250000"};
  plan.kinds = {"payment", "stock"};
  plan.blocks = {"purchases"};
  // The entries stand in the order of the variant's alternatives, and their step numbers point
  // into `plan.steps` from 0: the created payment belongs to `payBill`, the stock delta to
  // `recordStockMove`.
  plan.undo = {
      Undo{Undo::Created{0, "payments", "voidPayment"}},
      Undo{Undo::Restore{Step{"setBillNote", {core::Json("b-1"), core::Json("x")}},
                         "getBill",
                         {core::Json("b-1")}}},
      Undo{Undo::StockDelta{1}},
      Undo{Undo::NotUndone{"Files cannot be recalled."}},
  };
  // Positions in `plan.undo`, so reordering the entries above changes what a group means. The
  // third group is empty and must still be written, as `[]`.
  plan.undo_groups = {{0, 1}, {2, 3}, {}};
  plan.completed_undo = {"chg-0"};
  // Written as the bare pair `[1,1]`, not as an object with names.
  plan.stock_lines = {StockLine{1, 1}};
  return plan;
}

// Has to be changed together with `fixture_preview`, as it gives that preview's exact bytes: no
// spaces between tokens, members in a fixed order and empty lists kept.
inline constexpr std::string_view kFixturePreviewText =
    R"({"filePreviews":[{"step":1,"title":"Payroll file","rowCount":3,)"
    R"("total":{"value_minor":123456,"display":"KES 1,234.56"},"hasWarnings":false}],)"
    R"("title":"Pay rent","summary":"Pays the \"March\" rent\n","class":"MoneyOut",)"
    R"("classes":["Post","MoneyOut"],"amount":250000,"interpretation":["Pay the landlord"],)"
    R"("intentMismatches":[],"lines":[{"label":"Bill B-1","before":"open","after":"paid"},)"
    R"({"label":"Stock","after":"4"}],"effects":[{"label":"Bank","delta":-250000,)"
    R"("currency":"KES"}],"warnings":[],"duplicates":[],"irreversible":["The payment file"],)"
    R"("tainted":true,"taintSources":["statement","foreign_author"],"valueSources":[{)"
    R"("path":"operations[0].amount","source":"statement line 4","trusted":false}],)"
    R"("unreviewed":[],"approvalRequired":true,"reversible":false,"stepCount":7})";

// The plan's members after its preview.
inline constexpr std::string_view kFixturePlanRest =
    R"("steps":[{"method":"payBill","args":[{"amount":250000,"id":"b-1"},"2026-03-01"]},)"
    R"({"method":"recordStockMove","args":[1.5,100.0,-3,null,true]}],)"
    R"("pre":[{"method":"getBill","args":["b-1"],"expected":{"status":"open"},)"
    R"("selection":["b-1"]}],"expected":[{"paid":true},null],"post_expected":[[]],)"
    R"("dedup_keys":["bill.pay:b-1:250000"],"kinds":["payment","stock"],)"
    R"("blocks":["purchases"],"undo":[{"Created":{"step":0,"table":"payments",)"
    R"("method":"voidPayment"}},{"Restore":{"step":{"method":"setBillNote",)"
    R"("args":["b-1","x"]},"guard_method":"getBill","guard_args":["b-1"]}},)"
    R"({"StockDelta":{"step":1}},{"NotUndone":{"reason":"Files cannot be recalled."}}],)"
    R"("undo_groups":[[0,1],[2,3],[]],"completed_undo":["chg-0"],"stock_lines":[[1,1]]})";

// `kFixturePlanRest` has no opening brace but does have the closing one, which ends the object
// opened here before `preview`.
inline std::string fixture_plan_text() {
  return std::string(R"({"preview":)") + std::string(kFixturePreviewText) + "," +
         std::string(kFixturePlanRest);
}

}  // namespace tavoro::changes::testing
