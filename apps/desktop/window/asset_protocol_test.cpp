#include "desktop/window/asset_protocol.hpp"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tavoro::desktop {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;

class MapAssets final : public AssetProvider {
 public:
  std::map<std::string, std::string, std::less<>> files{
      {"/index.html", "<html>index</html>"},
      {"/about.html", "<html>about</html>"},
      {"/guide/index.html", "<html>guide</html>"},
      {"/assets/engine-1a2b.wasm", std::string("\0asm\x01\0\0\0", 8)},
      {"/assets/plain.bin", std::string("\0asm", 4)},
      {"/brand/logo.png", "\x89PNG\r\n\x1a\nrest"},
      {"/assets/app-9f.js", "console.log(1)"},
  };
  std::optional<std::string> lookup(std::string_view path) const override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::pair<std::string, std::string>> listing() const override { return {}; }
  std::vector<std::string> csp_hashes(std::string_view path) const override {
    if (path == "/about.html") return {"'sha256-inline'"};
    return {};
  }
};

constexpr std::string_view kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'";
constexpr std::string_view kHashes[] = {"'sha256-a'", "'sha256-b'"};

SchemeResponse get(std::string_view path) {
  static const MapAssets assets;
  return serve_asset(assets, kPolicy, kHashes, path);
}

const std::string* header(const SchemeResponse& response, std::string_view name) {
  return platform::find_header(response.headers, name);
}

TEST(ServeAsset, EveryRouteFindsItsPageOrTheInterface) {
  struct Case {
    std::string_view path;
    std::string_view body;
  };
  for (const Case& c :
       std::initializer_list<Case>{{"/", "<html>index</html>"},
                                   {"", "<html>index</html>"},
                                   {"/index.html", "<html>index</html>"},
                                   {"/about", "<html>about</html>"},
                                   {"/guide", "<html>guide</html>"},
                                   {"/guide/", "<html>guide</html>"},
                                   {"/sales/invoices/42", "<html>index</html>"},
                                   {"/assets/missing.js", "<html>index</html>"},
                                   {"/br%61nd/logo.png", "\x89PNG\r\n\x1a\nrest"}}) {
    EXPECT_EQ(get(c.path).body, c.body) << c.path;
  }
}

TEST(ServeAsset, ContentTypesByExtensionThenByLeadingBytes) {
  EXPECT_EQ(get("/assets/app-9f.js").content_type, "text/javascript");
  EXPECT_EQ(get("/brand/logo.png").content_type, "image/png");
  EXPECT_EQ(get("/assets/plain.bin").content_type, "application/wasm");
  EXPECT_EQ(content_type_for("/x.mjs", ""), "text/javascript");
  EXPECT_EQ(content_type_for("/x.svg", ""), "image/svg+xml");
  EXPECT_EQ(content_type_for("/fonts/a.woff2", "wOF2...."), "font/woff2");
  EXPECT_EQ(content_type_for("/engine.gz", "\x1f\x8b\x08"), "application/gzip");
  EXPECT_EQ(content_type_for("/_headers", "/*\n  X: y"), "application/octet-stream");
}

TEST(ServeAsset, HtmlCarriesThePolicyWithScriptHashesOnlyInScriptSrc) {
  const SchemeResponse about = get("/about");
  ASSERT_NE(header(about, "Content-Security-Policy"), nullptr);
  EXPECT_EQ(*header(about, "Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-a' 'sha256-b' "
            "'sha256-inline'; style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(header(get("/assets/app-9f.js"), "Content-Security-Policy"), nullptr);
}

TEST(AssetHeaders, OnlyHashedWasmFilesDirectlyUnderAssetsAreImmutable) {
  struct Case {
    std::string_view path;
    int status;
    bool marked;
  };
  for (const Case& c : std::initializer_list<Case>{{"/assets/engine-1a2b.wasm", 200, true},
                                                   {"/assets/engine1a2b.wasm", 200, false},
                                                   {"/assets/sub/engine-1a2b.wasm", 200, false},
                                                   {"/assets/engine-1a2b.js", 200, false},
                                                   {"/engine-1a2b.wasm", 200, false},
                                                   {"/assets/engine-1a2b.wasm", 404, false}}) {
    SchemeResponse response{
        c.status, "application/octet-stream", {{"cache-control", "no-store"}}, ""};
    set_asset_headers(c.path, response);
    const std::string* cache = header(response, "Cache-Control");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(*cache == "public, max-age=31536000, immutable", c.marked) << c.path << c.status;
    EXPECT_EQ(response.content_type == "application/wasm", c.marked) << c.path;
  }
  EXPECT_EQ(*header(get("/assets/engine-1a2b.wasm"), "Content-Type"), "application/wasm");
}

SchemeRequest post(std::string path, std::string content_type, std::string body) {
  platform::HeaderList headers;
  if (!content_type.empty()) headers.emplace_back("Content-Type", content_type);
  headers.emplace_back("tavoro-business", "abcdefgh");
  return SchemeRequest{"POST",          std::move(path), headers,
                       std::move(body), "main",          "tavoro://localhost/"};
}

TEST(CommandRequests, JsonBodiesBecomeArgumentsAndOthersRawBodies) {
  const auto json = command_call(
      post("/ipc/open_external", "application/json; charset=utf-8", R"({"url":"https://a.b"})"));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->name, "open_external");
  EXPECT_EQ(json->window, "main");
  ASSERT_TRUE(json->arguments);
  EXPECT_EQ((*json->arguments)["url"], "https://a.b");
  EXPECT_FALSE(json->raw);
  EXPECT_EQ(json->header("tavoro-business"), "abcdefgh") << "a JSON call keeps its headers";

  const auto empty = command_call(post("/ipc/app_version", "application/json", ""));
  ASSERT_TRUE(empty && empty->arguments);
  EXPECT_TRUE(empty->arguments->empty());

  const auto raw =
      command_call(post("/ipc/db_request", "application/octet-stream", std::string("\0\1\2", 3)));
  ASSERT_TRUE(raw && raw->raw);
  EXPECT_FALSE(raw->arguments);
  EXPECT_EQ(raw->raw->bytes, std::string("\0\1\2", 3));
  EXPECT_EQ(raw->raw->header("Tavoro-Business"), "abcdefgh");

  const auto untyped = command_call(post("/ipc/write_selected_file", "", "bytes"));
  ASSERT_TRUE(untyped && untyped->raw);

  const auto plugin = command_call(post("/ipc/plugin%3Aupdater%7Ccheck", "application/json", ""));
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->name, "plugin:updater|check");
}

TEST(CommandRequests, MalformedCallsAreRefusedBeforeRouting) {
  for (const std::string& body :
       {std::string("[1]"), std::string("{"), std::string(R"({"a":1,"a":2})")}) {
    const auto call = command_call(post("/ipc/app_version", "application/json", body));
    ASSERT_FALSE(call) << body;
    EXPECT_EQ(call.error().status, 422) << body;
  }
  auto wrong_method = post("/ipc/app_version", "application/json", "");
  wrong_method.method = "GET";
  EXPECT_EQ(command_call(wrong_method).error().status, 405);
  EXPECT_EQ(command_call(post("/app_version", "application/json", "")).error().status, 405);
}

std::string repeated(std::string_view part, std::size_t times) {
  std::string text;
  text.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST(CommandRequests, DeepOrOversizedBodiesAreRefusedAsTooLarge) {
  constexpr std::size_t kMillion = 1'000'000;
  const std::string envelope = R"({"businessId":"b","method":"company","args":[)";
  std::string padded(kMaxJsonBodyBytes + 1, ' ');  // valid JSON, refused for its length alone
  padded.front() = '{';
  padded.back() = '}';
  for (const std::string& body : {
           repeated("[", kMillion),
           repeated("{\"a\":", kMillion),
           envelope + repeated("[", kMillion) + repeated("]", kMillion) + "]}",
           envelope + repeated("{\"a\":", kMillion) + "0" + repeated("}", kMillion) + "]}",
           padded,
       }) {
    const auto call = command_call(post("/ipc/db_request", "application/json", body));
    ASSERT_FALSE(call) << body.substr(0, 60);
    EXPECT_EQ(call.error().status, 413) << body.substr(0, 60);
    EXPECT_EQ(call.error().body, "The arguments of db_request are too large.");
  }
  padded.pop_back();
  padded.back() = '}';
  EXPECT_TRUE(command_call(post("/ipc/db_request", "application/json", padded)));
}

TEST(CommandResponses, EachKindHasItsStatusAndType) {
  EXPECT_EQ(command_response(CommandReply::json_text("1")).status, 200);
  EXPECT_EQ(command_response(CommandReply::json_text("1")).content_type, "application/json");
  const platform::SchemeResponse bytes = command_response(CommandReply::bytes("ab"));
  EXPECT_EQ(bytes.content_type, "application/octet-stream");
  ASSERT_NE(platform::find_header(bytes.headers, "X-Content-Type-Options"), nullptr);
  EXPECT_EQ(*platform::find_header(bytes.headers, "X-Content-Type-Options"), "nosniff");
  ASSERT_NE(platform::find_header(bytes.headers, "Content-Disposition"), nullptr);
  EXPECT_EQ(*platform::find_header(bytes.headers, "Content-Disposition"), "attachment");
  const SchemeResponse failure =
      command_response(CommandReply::failure(desktop_error(DesktopErrorCode::SignIn)));
  EXPECT_EQ(failure.status, 400);
  EXPECT_EQ(
      nlohmann::json::parse(failure.body),
      (nlohmann::json{{"code", "SIGN_IN"}, {"message", "Sign-in didn't finish. Try again."}}));
  EXPECT_EQ(command_response(CommandReply::refused(Refusal::UnknownCommand, "x")).status, 404);
  EXPECT_EQ(command_response(CommandReply::refused(Refusal::NotPermitted, "x")).status, 403);
  EXPECT_EQ(command_response(CommandReply::refused(Refusal::BadArgument, "x")).status, 422);
}

}  // namespace
}  // namespace tavoro::desktop
