// What an upgrade of an installed block changes: every difference between the
// installed manifest and the new one with its weight, the largest weight (which
// decides whether the block must be activated again or cannot be upgraded at
// all), what may never change in an upgrade as findings, and whether the new
// version number was raised by as much as the changes need.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ext/finding.hpp"
#include "ext/manifest.hpp"

namespace tavoro::ext {

// In increasing weight.
enum class ChangeClass : std::uint8_t {
  None = 0,
  Compatible = 1,    // presentation only
  Reactivation = 2,  // what the block may do or hold
  Breaking = 3,      // records already kept would no longer fit
};

// In increasing order; a change class needs the bump of its number.
enum class VersionBump : std::uint8_t { None = 0, Patch = 1, Minor = 2, Major = 3 };

// "none", "compatible", "reactivation", "breaking".
std::string_view change_class_word(ChangeClass change_class);
// "none", "patch", "minor", "major".
std::string_view version_bump_word(VersionBump bump);

struct ManifestChange {
  std::string pointer;  // into the new manifest; into the installed one for what was removed
  std::string text;
  ChangeClass change_class = ChangeClass::Compatible;

  bool operator==(const ManifestChange&) const = default;
};

struct WorkflowChange {
  std::string id;
  std::uint32_t number = 1;  // 2 when the workflow changed
  bool changed = false;      // new or changed

  bool operator==(const WorkflowChange&) const = default;
};

struct ManifestDiff {
  std::vector<ManifestChange> changes;    // in the order they were found
  std::vector<Finding> findings;          // of the upgrade stage
  std::vector<WorkflowChange> workflows;  // one per workflow of the new manifest
  ChangeClass change_class = ChangeClass::None;
  VersionBump needed_bump = VersionBump::None;
};

ManifestDiff diff_manifests(const Manifest& installed, const Manifest& updated);

}  // namespace tavoro::ext
