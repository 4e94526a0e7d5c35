// What each report read sends of the scope: the statements and the chart send the
// filter only, the split tables the filter and the split, and the payables ageing the
// filter's one id on its own.
import { scopeToReportOptions, type DimensionReportOptions, type ReportScope } from "@/kit";

/** The options of a read that cannot split: the filter alone, or nothing. */
export function filterOptions(scope: ReportScope): DimensionReportOptions | undefined {
  return scopeToReportOptions({ filter: scope.filter, split: null });
}

/** The options of a split table: the filter and the split, each only when set. */
export function splitOptions(scope: ReportScope): DimensionReportOptions | undefined {
  return scopeToReportOptions(scope);
}

/** The filter as an object holding only the chosen kind's id, or nothing. */
export function filterOnly(scope: ReportScope): DimensionReportOptions["filter"] {
  return filterOptions(scope)?.filter;
}

/** The engine call's arguments with the options last, left out when there are none. */
export function withOptions<T>(first: T, options: DimensionReportOptions | undefined): unknown[] {
  return options ? [first, options] : [first];
}
