/*
 * Checks the generator piece by piece, then end to end from configuration text and a folder of
 * files to the emitted source. One valid configuration is built in memory, and tests either read
 * it as it is or damage it in a single place, so that a refusal can be traced to that place.
 * Compression is judged by unpacking the stream again, not by comparing compressed bytes. Only the
 * last test touches the disk, in a folder it makes and removes itself.
 */
#include "context_gen.hpp"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace tavoro::tools {
namespace {

// The caller must give the unpacked size, since the one-shot decoder needs its whole output buffer
// beforehand. A stream that unpacks to more than that fails the expectation, and one that unpacks
// to less comes back shorter.
std::string decompress(std::string_view stream, std::size_t size) {
  std::string out(size, '\0');
  // Capacity on the way in, bytes produced on the way out.
  std::size_t written = size;
  EXPECT_EQ(
      BrotliDecoderDecompress(stream.size(), reinterpret_cast<const std::uint8_t*>(stream.data()),
                              &written, reinterpret_cast<std::uint8_t*>(out.data())),
      BROTLI_DECODER_RESULT_SUCCESS);
  out.resize(written);
  return out;
}

using Json = nlohmann::ordered_json;

// Lists of two texts would read as object members; spell arrays out.
Json list(std::initializer_list<Json> items) {
  Json array = Json::array();
  for (const Json& item : items) array.push_back(item);
  return array;
}

// The version carries both a pre-release and a build part, and the policy uses the {web}
// placeholder, so the plain reading test covers those too. Numbers and order here are repeated in
// the emitted text the last test looks for.
Json small_config() {
  return {
      {"productName", "Tavoro"},
      {"version", "1.2.3-rc.1+b7"},
      {"identifier", "ke.tavoro.test"},
      {"packageName", "tavoro-desktop"},
      {"description", "Test"},
      {"windows", list({{{"label", "main"},
                         {"url", "index.html"},
                         {"title", "Tavoro"},
                         {"width", 1120},
                         {"height", 680},
                         {"minWidth", 640},
                         {"minHeight", 480},
                         {"background", "#f6f5f0"}}})},
      {"origins",
       {{"web", "https://app.example"},
        {"webService", "https://app.example"},
        {"downloadService", "https://dl.example"}}},
      {"csp", list({list({"default-src", "'self'"}), list({"connect-src", "'self'", "{web}"})})},
      {"devCsp", list({list({"default-src", "'self'"})})},
      {"updater",
       {{"endpoints", list({"https://dl.example/desktop/latest-updater.json"})},
        {"pubkey", "key"},
        {"installMode", "passive"}}},
      {"commands", list({"db_request", "first_paint"})},
      {"pluginCommands", list({"plugin:updater|download_and_install"})},
      {"capabilities",
       list({{{"identifier", "tavoro-desktop"},
              {"windows", list({"main"})},
              {"permissions", list({"allow-db-request", "updater:allow-download-and-install"})}}})},
  };
}

TEST(ContextGen, ReadsTheConfiguration) {
  const auto config = read_host_config(small_config().dump());
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->package.major, 1U);
  EXPECT_EQ(config->package.pre, "rc.1");
  EXPECT_EQ(config->package.build, "b7");
  // {web} is replaced by origins.web, words of a directive are joined by a space, and directives
  // by a semicolon and a space.
  EXPECT_EQ(config->csp, "default-src 'self'; connect-src 'self' https://app.example");
  EXPECT_EQ(permission_list(*config),
            (std::vector<std::string>{"allow-db-request", "deny-db-request", "allow-first-paint",
                                      "deny-first-paint", "updater:allow-download-and-install",
                                      "updater:deny-download-and-install"}));
}

TEST(ContextGen, RefusesDefectsOfTheConfiguration) {
  // Each call changes a fresh copy, so no defect carries over to the next check. It reports only
  // that reading failed, not the reason.
  auto broken = [](auto change) {
    auto config = small_config();
    change(config);
    return !read_host_config(config.dump());
  };
  EXPECT_TRUE(broken([](auto& c) { c["windows"] = Json::array(); }));
  EXPECT_TRUE(broken([](auto& c) { c["windows"][0]["background"] = "white"; }));
  // A minimum of 2000 exceeds the window's own width of 1120.
  EXPECT_TRUE(broken([](auto& c) { c["windows"][0]["minWidth"] = 2000; }));
  EXPECT_TRUE(broken([](auto& c) { c["version"] = "1.2"; }));
  // Index 1 is the connect-src directive and index 2 its {web} entry, which now names an origin
  // that isn't configured.
  EXPECT_TRUE(broken([](auto& c) { c["csp"][1][2] = "{nowhere}"; }));
  // No listed command yields allow-shell, so the capability would grant a permission that doesn't
  // exist.
  EXPECT_TRUE(broken([](auto& c) { c["capabilities"][0]["permissions"][0] = "allow-shell"; }));
  // The name is already in the list; a command may appear once.
  EXPECT_TRUE(broken([](auto& c) { c["commands"].push_back("db_request"); }));
  EXPECT_TRUE(broken([](auto& c) { c["origins"].erase("downloadService"); }));
  EXPECT_TRUE(broken([](auto& c) { c["origins"]["webService"] = "http://app.example"; }));
  EXPECT_FALSE(read_host_config("{"));
}

TEST(ContextGen, SemanticVersions) {
  // A lone zero is a valid numeric part, as in "-0.3.7", and hyphens may stand anywhere in an
  // identifier, even as the whole of it.
  for (std::string_view good : {"0.3.0", "10.20.30", "1.0.0-alpha.1", "1.0.0+20130313144700",
                                "1.0.0-0.3.7", "1.0.0-x-y-z.--"}) {
    EXPECT_TRUE(parse_semver(good)) << good;
  }
  // Numeric parts may not have leading zeros, in the core or the pre-release, and identifiers
  // between dots may not be empty, which rules out a bare trailing "-" or "+".
  for (std::string_view bad : {"1", "1.2", "01.2.3", "1.2.3-01", "1.2.3-", "1.2.3+", "1.2.3-a..b",
                               "a.b.c", "1.2.3.4", "-1.2.3"}) {
    EXPECT_FALSE(parse_semver(bad)) << bad;
  }
}

TEST(ContextGen, ScriptHashesAreSortedSha256SourcesOfScriptAssets) {
  // SHA-256 of "abc" in standard Base64.
  EXPECT_EQ(hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // The stylesheet has the same bytes as the script, and the page holds an inline script, yet
  // neither adds an entry: two hashes come from four assets. The empty module still counts, and
  // its hash sorts first because "4" precedes "u".
  const std::vector<WebAsset> assets{
      {"/a.js", "abc"}, {"/b.mjs", ""}, {"/c.css", "abc"}, {"/index.html", "<script>x</script>"}};
  EXPECT_EQ(script_hashes(assets),
            (std::vector<std::string>{"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='",
                                      "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"}));
}

TEST(ContextGen, InlineScriptHashesSkipScriptsWithASource) {
  // Tag names match in any case, and data-src doesn't count as a src. The two inline scripts have
  // equal text and still give two entries, so duplicates are kept.
  const std::string html =
      "<SCRIPT>abc</script><script type=module src=\"/a.js\"></script>"
      "<script data-src=\"x\">abc</script><style>p{}</style>";
  EXPECT_EQ(inline_script_hashes(html),
            (std::vector<std::string>{hash_source("abc"), hash_source("abc")}));
  EXPECT_TRUE(inline_script_hashes("<p>no scripts</p>").empty());
}

TEST(ContextGen, BrotliRoundTrip) {
  std::string bytes;
  // Since 7 and 256 share no factor, the sequence passes through all 256 byte values, zero
  // included, before it repeats.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 256);
  const auto compressed = brotli_compress(bytes, 11);
  ASSERT_TRUE(compressed);
  EXPECT_EQ(decompress(*compressed, bytes.size()), bytes);
  // Empty input must still give a valid stream, one that decodes to nothing.
  const auto empty = brotli_compress("", 5);
  ASSERT_TRUE(empty);
  EXPECT_EQ(decompress(*empty, 0), "");
}

TEST(ContextGen, StringLiteralsEscapeEveryAwkwardByte) {
  EXPECT_EQ(cpp_string_literal("a\"b\\c?"), R"("a\042b\134c\077")");
  // The length is passed because the bytes start with a zero, where a plain C string would end. An
  // octal escape takes at most three digits, so \000 followed by 1 stays two bytes, while a
  // shorter \0 would absorb the 1.
  EXPECT_EQ(cpp_string_literal(std::string("\0"
                                           "1",
                                           2)),
            R"("\0001")");
  // A line holds 48 plain characters, so 50 split into 48 and 2; adjacent literals join again when
  // compiled.
  EXPECT_EQ(cpp_string_literal(std::string(50, 'x')),
            "\"" + std::string(48, 'x') + "\"\n    \"xx\"");
}

TEST(ContextGen, EmitsTheContextOfASmallFolder) {
  const auto folder = std::filesystem::temp_directory_path() / "tavoro-context-gen-test";
  // Clears what an interrupted earlier run may have left, which would otherwise add assets.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "assets");
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // folder is read.
  std::ofstream(folder / "index.html") << "<script>abc</script>";
  std::ofstream(folder / "assets" / "app-1.js") << "abc";
  const auto assets = read_web_folder(folder);
  ASSERT_TRUE(assets);
  ASSERT_EQ(assets->size(), 2U);
  EXPECT_EQ((*assets)[0].path, "/assets/app-1.js");
  EXPECT_EQ((*assets)[1].path, "/index.html");

  const auto source = emit_context_source(*read_host_config(small_config().dump()), *assets, 5);
  ASSERT_TRUE(source) << source.error();
  // Asset data is numbered in path order, so /assets/app-1.js is 0 and /index.html is 1. The sizes
  // are the uncompressed ones: 3 for "abc", and 8 + 3 + 9 = 20 for the page.
  for (std::string_view expected :
       {"{\"main\"sv, \"index.html\"sv, \"Tavoro\"sv, 1120U, 680U, 640U, 480U, \"#f6f5f0\"sv}",
        "{\"db_request\"sv, \"allow-db-request\"sv}",
        "{\"plugin:updater|download_and_install\"sv, \"updater:allow-download-and-install\"sv}",
        ".package = {1U, 2U, 3U, \"rc.1\"sv, \"b7\"sv}",
        ".services = {\"https://app.example\"sv, \"https://dl.example\"sv}",
        "{\"/index.html\"sv, std::span<const std::string_view>(kInline0)}",
        "{\"/assets/app-1.js\"sv, kAssetData0, 3U}", "{\"/index.html\"sv, kAssetData1, 20U}"}) {
    EXPECT_NE(source->find(expected), std::string::npos) << expected;
  }
  EXPECT_FALSE(read_web_folder(folder / "missing"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tavoro::tools
