// The query records written back as JSON, for the reads that pass them on to
// engine methods: the metric families take the metric tool's query without
// its family, the tax working takes the report query whole.
#pragma once

#include "core/json.hpp"
#include "db/ai/read_queries.hpp"

namespace tavoro::db {

// {preset, from, to}, each only when set.
core::Json write_read_period(const ReadPeriod& period);

// The keys in field order; the four lists and the two flags always, every
// other field only when given.
core::Json write_list_query(const ListQuery& query);

// {kind, period, filter, referenceId, obligation}: the filter always, the
// others only when given.
core::Json write_report_query(const ReportQuery& query);

// The metric methods' own query: the tool's query without its `metric`.
core::Json write_metric_query(const MetricToolQuery& query);

}  // namespace tavoro::db
