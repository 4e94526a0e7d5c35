// The preview of an assistant change: its steps run for real inside a write
// that is always rolled back, and what they did is measured into the plan (the
// money moved per account, stock before and after, the files they produce, the
// records they saved and what each step returned), so the person sees it and
// the apply can prove it did the same. The preview hash fingerprints the whole
// plan; a plan made again against changed books hashes differently.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "changes/plan_record.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "db/ai/engine_call.hpp"
#include "db/base/books_context.hpp"

namespace tavoro::changes {
struct AiChangeSave;
}  // namespace tavoro::changes

namespace tavoro::db {

// The error that ends every preview's write so that it rolls back; it never
// reaches a caller.
inline constexpr std::string_view kPreviewRollbackCode = "AI_PREVIEW_ROLLBACK";

// What the body of the preview's write hands out past its rollback.
struct PreviewCapture {
  std::vector<core::Json> expected;  // the steps' results, canonical
  bool finished = false;
};

// What a preview warns of beyond what its planner said: an undo warns of the
// stock and money it takes below zero.
enum class PreviewWarnings : std::uint8_t { PlannersOwn, BelowZero };

// Runs the plan's steps and fills its preview (amount, effects, stock lines,
// file previews), `expected` and `post_expected`; the books are left exactly as
// they were, the surrounding write's sync claim included. Any plan may be
// previewed, a partial one too. A step's or a measurement's error is returned
// unchanged.
core::Status run_preview_rollback(BooksContext& books, const AiEngineCalls& calls,
                                  changes::Plan& plan,
                                  PreviewWarnings warnings = PreviewWarnings::PlannersOwn);

// The body of the preview's write: always ends with AI_PREVIEW_ROLLBACK once it
// has filled the plan and the capture.
core::Status measure_preview_effects(BooksContext& books, const AiEngineCalls& calls,
                                     changes::Plan& plan, PreviewCapture& capture,
                                     PreviewWarnings warnings);

// The largest money value (minor units) a step's result or argument speaks of:
// a journal counts its debits, a list sums its elements.
core::Result<std::int64_t> step_money_measure(const core::Json& value);

// After the intent checks: the thread's taint, the source and trust of every
// proposed value and, for money going out, sends and critical changes, the file
// and line sources and the automatic changes nobody has reviewed yet.
core::Status complete_ai_preview(BooksContext& books, changes::Plan& plan,
                                 const changes::AiChangeSave& request);

// "12.500" from 12500 thousandths, a minus before negative ones: how stock
// quantities read in a preview line.
std::string format_thousandths(std::int64_t milli);

// 64 lowercase hexadecimal characters: SHA-256 of the plan's compact text.
core::Result<std::string> preview_hash(const changes::Plan& plan);

}  // namespace tavoro::db
