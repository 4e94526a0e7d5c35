// libFuzzer target over package validation: the input is read as a package
// would give it, a manifest text to judge, and when the input is itself a
// package object (its `manifest` an object, its `tests` a list), its manifest
// is judged again with its golden tests, as inspecting a package does. Every
// input must end in a list of findings: never a crash, a hang or unbounded
// memory, however large, deep or wide; and the list keeps its cap per stage.
// Run by hand: build/fuzz/tests/fuzz/tavoro_ext_validate_fuzz -timeout=10 <work folder>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_text.hpp"
#include "ext/catalogue/builtin_catalogue.hpp"
#include "ext/validate/validate.hpp"

namespace tavoro::fuzz {
namespace {

const ext::Capabilities& fuzz_catalogue() {
  static const ext::Capabilities catalogue = [] {
    auto loaded = ext::load_catalogue({});
    if (!loaded) std::abort();
    return *std::move(loaded);
  }();
  return catalogue;
}

void judge(std::string_view text, std::optional<std::vector<ext::GoldenTest>> tests) {
  const ext::ValidateOptions options{};
  const ext::ValidationResult result = ext::validate_manifest(
      ext::ValidationInput{.text = text, .tests = std::move(tests)}, fuzz_catalogue(), options);
  std::array<std::uint64_t, 10> of_stage{};
  for (const ext::Finding& finding : result.findings) {
    if (++of_stage[finding.stage()] > options.stage_cap) std::abort();
  }
}

}  // namespace
}  // namespace tavoro::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tavoro::fuzz::judge(text, std::nullopt);
  auto package = tavoro::core::read_value_tree(text);
  if (!package || !package->is_object()) return 0;
  const auto manifest = package->find("manifest");
  const auto tests = package->find("tests");
  if (manifest == package->end() || !manifest->is_object() || tests == package->end()) return 0;
  auto golden = tavoro::ext::read_package_tests(*tests);
  if (!golden) return 0;
  tavoro::fuzz::judge(manifest->dump(), std::move(*golden));
  return 0;
}
