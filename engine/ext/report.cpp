/*
 * Describes reports and their measures as constant key tables and hands them out through overloads
 * picked by tag type. The table order sets both the written key order and the positions of the
 * array form.
 */
#include "ext/report.hpp"

#include <array>

namespace tavoro::ext {
namespace report_shape {

constexpr std::array<std::string_view, 2> kMeasureOpWords{"sum", "count"};

constexpr std::array kMeasureKeys{
    required_key<&Measure::op, WordKind<MeasureOp>>("op"),
    optional_key<&Measure::field, TextKind>("field"),
};

// An absent `groupBy` reads as an empty list and is still written, as `[]`, while an absent
// `byMonth` leaves no key behind.
constexpr std::array kReportKeys{
    required_key<&Report::id, TextKind>("id"),
    required_key<&Report::label, TextKind>("label"),
    required_key<&Report::record, TextKind>("record"),
    defaulted_key<&Report::group_by, TextListKind>("groupBy", WhenDefault::Written),
    optional_key<&Report::by_month, TextKind>("byMonth"),
    required_key<&Report::measure, RecordKind<Measure>>("measure"),
};

}  // namespace report_shape

const WordList& word_list(WordTag<MeasureOp>) {
  static constexpr WordList kList{"enum MeasureOp", report_shape::kMeasureOpWords};
  return kList;
}

const RecordShape& record_shape(RecordTag<Measure>) {
  static constexpr RecordShape kShape{"struct Measure", report_shape::kMeasureKeys};
  return kShape;
}

const RecordShape& record_shape(RecordTag<Report>) {
  static constexpr RecordShape kShape{"struct Report", report_shape::kReportKeys};
  return kShape;
}

}  // namespace tavoro::ext
