/*
 * Checks the context built from the generated data against what the program ships with, and the
 * small text helpers on their own. The tests of the real data share one context through context(),
 * while the colour and version test passes its own values. Permissions are checked both ways, for
 * commands that must be allowed and for ones that must not, and the embedded assets are compared
 * byte for byte with the web build's folder on disk. That folder must be the one the build
 * embedded, or the comparison fails.
 */
#include "desktop/lib/host_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "desktop/lib/command_table.hpp"

// The interface folder the build embedded (tavoro_test_path in cmake/TavoroTargets.cmake).
namespace tavoro::test_paths {
const char* embedded_web_dist();
}  // namespace tavoro::test_paths

namespace tavoro::desktop {
namespace {

// The function-local static is built at the first call and lives to the end of the process, so the
// references the tests take from it stay valid.
const HostContext& context() {
  static const HostContext built = *build_host_context(generated::generated_context_data());
  return built;
}

TEST(HostContext, ConfigurationOfTheShippedProgram) {
  const auto& data = *context().data;
  EXPECT_EQ(data.product_name, "Tavoro");
  EXPECT_EQ(context().version, "0.3.0");
  const generated::WindowEntry& main = *context().main_window;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Tavoro");
  EXPECT_EQ(std::tuple(main.width, main.height, main.min_width, main.min_height),
            std::tuple(1120U, 680U, 640U, 480U));
  EXPECT_EQ(context().main_background, (platform::Rgb{0xF6, 0xF5, 0xF0}));
  EXPECT_EQ(data.updater.pubkey.size(), 152U);
  ASSERT_EQ(data.updater.endpoints.size(), 1U);
  EXPECT_TRUE(data.updater.endpoints[0].ends_with("/desktop/latest-updater.json"));
  // Only the start and the end of the policy are pinned, so the directives between them can change
  // without touching this test.
  EXPECT_TRUE(data.csp.starts_with("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "));
  EXPECT_TRUE(data.csp.ends_with("; frame-src 'none'; frame-ancestors 'none'"));
  EXPECT_EQ(data.dev_csp.find("frame-ancestors"), std::string_view::npos);
}

TEST(HostContext, TheMainWindowMayCallExactlyTheTableAndThePluginCommands) {
  const CommandPermissions& permissions = *context().permissions;
  for (std::string_view command : kHostCommandTable) {
    EXPECT_TRUE(permissions.allows("main", command)) << command;
    // A window label without a grant is refused the same command, which shows that the window
    // counts and not the command alone.
    EXPECT_FALSE(permissions.allows("other", command)) << command;
  }
  for (std::string_view command : kUpdaterCommands)
    EXPECT_TRUE(permissions.allows("main", command));
  EXPECT_TRUE(permissions.allows("main", kRestartCommand));
  EXPECT_TRUE(permissions.allows("main", kReleaseResourceCommand));
  for (std::string_view command : kUnservedCommands) {
    EXPECT_FALSE(permissions.allows("main", command)) << command;
  }
  EXPECT_FALSE(permissions.allows("main", "plugin:shell|execute"));
}

TEST(HostContext, EveryCommandHasItsAllowAndDenyPermission) {
  const auto& data = *context().data;
  const std::set<std::string_view> listed(data.permissions.begin(), data.permissions.end());
  std::set<std::string_view> commands;
  for (const auto& command : data.commands) commands.insert(command.command);
  for (std::string_view name : kHostCommandTable) EXPECT_TRUE(commands.contains(name)) << name;
  for (std::string_view name : kUnservedCommands) EXPECT_TRUE(commands.contains(name)) << name;
  // Command names use underscores and permission names hyphens: first_paint becomes
  // allow-first-paint and deny-first-paint.
  for (std::string_view name : {"db_request", "first_paint", "etims_z_reports", "upload_chunk"}) {
    std::string hyphenated(name);
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    EXPECT_TRUE(listed.contains("allow-" + hyphenated)) << name;
    EXPECT_TRUE(listed.contains("deny-" + hyphenated)) << name;
  }
  EXPECT_TRUE(listed.contains("updater:allow-download-and-install"));
  EXPECT_EQ(data.commands.front().command, "db_request");
  EXPECT_EQ(data.commands.front().permission, "allow-db-request");
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(EmbeddedAssets, DecompressToExactlyTheFilesOfTheWebBuild) {
  const std::filesystem::path folder = tavoro::test_paths::embedded_web_dist();
  const auto listing = context().embedded->listing();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + entry.path().lexically_relative(folder).generic_string();
    const auto bytes = context().embedded->lookup(path);
    // ASSERT stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(*bytes, file_bytes(entry.path())) << path;
  }
  // Each file on disk was found above, so equal counts also rule out an embedded asset that has no
  // file.
  EXPECT_EQ(listing.size(), files);
  EXPECT_FALSE(context().embedded->lookup("/missing.js"));
  EXPECT_FALSE(context().embedded->lookup("index.html")) << "paths begin with a slash";
  EXPECT_TRUE(context().embedded->csp_hashes("/index.html").empty());
}

TEST(HostContextParts, ColoursAndVersionTexts) {
  EXPECT_EQ(parse_colour("#16191A"), (platform::Rgb{0x16, 0x19, 0x1A}));
  // In turn: no hash sign, five digits, a character that is not hexadecimal, seven digits, and no
  // text.
  for (std::string_view bad : {"16191A", "#16191", "#16191G", "#16191a0", ""}) {
    EXPECT_FALSE(parse_colour(bad)) << bad;
  }
  EXPECT_EQ(version_text({1, 2, 3, "", ""}), "1.2.3");
  EXPECT_EQ(version_text({1, 2, 3, "rc.1", "build.5"}), "1.2.3-rc.1+build.5");
}

}  // namespace
}  // namespace tavoro::desktop
