// The large manifest the extension benchmarks judge and install: six record
// types of sixty choice fields, each with `options` choices, so every stage of
// validation has the most to walk.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "core/json.hpp"

namespace tavoro::bench {

// Generates a manifest as JSON whose size grows with the number of choices asked for. The outer
// function calls the field builder for each field of each record type, so 10 choices give 6 x 60 x
// 10 = 3,600 choice entries. The output depends on nothing but that number, which keeps runs
// comparable.
inline constexpr int kExtBenchRecordTypes = 6;
inline constexpr int kExtBenchFieldsPerType = 60;

inline core::Json ext_bench_field(int index, int options) {
  core::Json field = {{"key", "choice_" + std::to_string(index)},
                      {"type", "choice"},
                      {"label", "Choice number " + std::to_string(index)},
                      {"class", "general"}};
  // Made as an explicit array so that zero options still gives an empty list and not a null.
  core::Json listed = core::Json::array();
  for (int k = 0; k < options; ++k) {
    listed.push_back(
        {{"value", "value_" + std::to_string(k)}, {"label", "Option " + std::to_string(k)}});
  }
  field["options"] = std::move(listed);
  return field;
}

inline core::Json ext_bench_manifest(int options) {
  core::Json records = core::Json::array();
  for (int r = 0; r < kExtBenchRecordTypes; ++r) {
    core::Json fields = core::Json::array();
    // Keys restart at choice_0 in each record type, so they are unique within a type only; the
    // display setting below relies on choice_0 being there.
    for (int f = 0; f < kExtBenchFieldsPerType; ++f) fields.push_back(ext_bench_field(f, options));
    records.push_back(
        {{"type", "x.fleet.kind_" + std::to_string(r)},
         {"label", {{"one", "Kind"}, {"many", "Kinds"}}},
         {"permissions", {{"view", "x.fleet.view"}, {"edit", "x.fleet.view"}}},
         {"fields", std::move(fields)},
         {"dims", {{"branch", "header"}, {"department", "none"}, {"project", "none"}}},
         {"retention", "P2Y"},
         {"display", "choice_0"}});
  }
  // The one permission declared here is the one that the record types name for both view and edit,
  // so its id must match theirs.
  return {{"manifest", 1},
          {"id", "x.fleet"},
          {"version", "1.0.0"},
          {"catalogue", 44},
          {"name", "Fleet"},
          {"summary", "Keep track of vehicles."},
          {"place", "Home"},
          {"permissions", core::Json::array({{{"id", "x.fleet.view"}, {"label", "See vehicles"}}})},
          {"roleDefaults", {{"Owner", core::Json::array({"*"})}}},
          {"records", std::move(records)}};
}

}  // namespace tavoro::bench
