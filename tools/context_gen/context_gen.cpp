// Reading the host configuration and the web build's folder, and writing the
// generated host context as C++. Every check here stands in for a run-time one:
// what the program embeds is known to be well formed before it is compiled.
#include "context_gen.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "core/json.hpp"
#include "core/sha256.hpp"

namespace tavoro::tools {
namespace {

using Json = nlohmann::ordered_json;

std::unexpected<std::string> fail(std::string why) {
  return std::unexpected(std::move(why));
}

bool is_identifier_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool is_numeric(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

bool valid_numeric(std::string_view text) {
  return is_numeric(text) && (text.size() == 1 || text.front() != '0');
}

// Dot-separated identifiers of [0-9A-Za-z-]; numeric ones of a pre-release may
// not have leading zeros.
bool valid_identifiers(std::string_view text, bool numeric_rule) {
  for (const std::string_view part : split(text, '.')) {
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return false;
    if (numeric_rule && is_numeric(part) && !valid_numeric(part)) return false;
  }
  return true;
}

GenResult<std::uint64_t> version_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (!valid_numeric(text) || error != std::errc{} || end != text.data() + text.size()) {
    return fail("version part \"" + std::string(text) + "\" is not a number");
  }
  return value;
}

const Json* member(const Json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

GenResult<std::string> text_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
    return fail("configuration member \"" + std::string(name) + "\" must be a non-empty text");
  }
  return value->get_ref<const std::string&>();
}

GenResult<std::uint32_t> size_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_number_unsigned() || value->get<std::uint64_t>() == 0 ||
      value->get<std::uint64_t>() > 100'000) {
    return fail("window member \"" + std::string(name) + "\" must be a positive size");
  }
  return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

GenResult<std::vector<std::string>> text_list(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr || !value->is_array()) {
    return fail("configuration member \"" + std::string(name) + "\" must be a list of texts");
  }
  std::vector<std::string> texts;
  for (const Json& item : *value) {
    if (!item.is_string())
      return fail("\"" + std::string(name) + "\" holds a value that is not text");
    texts.push_back(item.get_ref<const std::string&>());
  }
  return texts;
}

bool is_colour(std::string_view text) {
  return text.size() == 7 && text.front() == '#' &&
         std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

GenResult<WindowOptions> read_window(const Json& entry) {
  if (!entry.is_object()) return fail("a window entry must be an object");
  WindowOptions window;
  auto label = text_member(entry, "label");
  auto url = text_member(entry, "url");
  auto title = text_member(entry, "title");
  auto background = text_member(entry, "background");
  auto width = size_member(entry, "width");
  auto height = size_member(entry, "height");
  auto min_width = size_member(entry, "minWidth");
  auto min_height = size_member(entry, "minHeight");
  for (const auto* check : {&label, &url, &title, &background}) {
    if (!*check) return fail(check->error());
  }
  for (const auto* check : {&width, &height, &min_width, &min_height}) {
    if (!*check) return fail(check->error());
  }
  if (!is_colour(*background)) return fail("a window background must be written #rrggbb");
  if (*min_width > *width || *min_height > *height) {
    return fail("a window's minimum size exceeds its size");
  }
  return WindowOptions{*label, *url, *title, *width, *height, *min_width, *min_height, *background};
}

// A policy written as a list of directives, each [name, source...]; sources in
// braces name one of the configured origins.
GenResult<std::string> read_policy(const Json& directives, const Json& origins) {
  if (!directives.is_array() || directives.empty()) return fail("a policy must list directives");
  std::string policy;
  for (const Json& directive : directives) {
    if (!directive.is_array() || directive.empty()) return fail("a directive must be a list");
    std::string line;
    for (const Json& word : directive) {
      if (!word.is_string()) return fail("a directive holds a value that is not text");
      std::string text = word.get_ref<const std::string&>();
      if (text.size() > 2 && text.front() == '{' && text.back() == '}') {
        const Json* origin = member(origins, std::string_view(text).substr(1, text.size() - 2));
        if (origin == nullptr || !origin->is_string()) return fail("unknown origin " + text);
        text = origin->get_ref<const std::string&>();
      }
      if (!line.empty()) line += ' ';
      line += text;
    }
    if (!policy.empty()) policy += "; ";
    policy += line;
  }
  return policy;
}

GenResult<std::vector<CapabilitySpec>> read_capabilities(const Json& list,
                                                         const std::set<std::string>& known) {
  if (!list.is_array()) return fail("\"capabilities\" must be a list");
  std::vector<CapabilitySpec> capabilities;
  for (const Json& entry : list) {
    if (!entry.is_object()) return fail("a capability must be an object");
    auto identifier = text_member(entry, "identifier");
    auto windows = text_list(entry, "windows");
    auto permissions = text_list(entry, "permissions");
    if (!identifier) return fail(identifier.error());
    if (!windows) return fail(windows.error());
    if (!permissions) return fail(permissions.error());
    for (const std::string& permission : *permissions) {
      if (!known.contains(permission)) return fail("capability grants unknown " + permission);
    }
    capabilities.push_back(CapabilitySpec{*identifier, *windows, *permissions});
  }
  return capabilities;
}

char base64_char(std::uint32_t six_bits) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  return kAlphabet[six_bits & 63U];
}

std::string base64(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    text += base64_char(group >> 18);
    text += base64_char(group >> 12);
    text += left > 1 ? base64_char(group >> 6) : '=';
    text += left > 2 ? base64_char(group) : '=';
  }
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

bool has_src_attribute(std::string_view tag) {
  const std::string text = lower(tag);
  for (std::size_t at = text.find("src"); at != std::string::npos; at = text.find("src", at + 1)) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])) != 0;
    const char after = at + 3 < text.size() ? text[at + 3] : '>';
    if (starts && (after == '=' || after == '>' || after == '/' ||
                   std::isspace(static_cast<unsigned char>(after)) != 0)) {
      return true;
    }
  }
  return false;
}

bool is_script_asset(std::string_view path) {
  return path.ends_with(".js") || path.ends_with(".mjs");
}

std::string literal(std::string_view text) {
  return cpp_string_literal(text) + "sv";
}

// "{a, b, c}" of quoted texts, "{}" when empty: the initialiser of an array or
// of an empty span.
std::string literal_list(const std::vector<std::string>& texts) {
  std::string out = "{";
  for (const std::string& text : texts) {
    out += out.size() == 1 ? "" : ", ";
    out += literal(text);
  }
  return out + "}";
}

// A named constexpr array of texts and the span expression that views it.
struct TextArray {
  std::string definition;
  std::string view;
};

TextArray text_array(const std::string& name, const std::vector<std::string>& texts) {
  if (texts.empty()) return {"", "{}"};
  return {"constexpr std::string_view " + name + "[] = " + literal_list(texts) + ";\n",
          "std::span<const std::string_view>(" + name + ")"};
}

GenResult<std::vector<std::string>> compress_all(const std::vector<WebAsset>& assets, int quality) {
  std::vector<GenResult<std::string>> results(assets.size(), fail("not compressed"));
  const std::size_t workers = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (std::size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (std::size_t i = w; i < assets.size(); i += workers) {
        results[i] = brotli_compress(assets[i].bytes, quality);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> compressed;
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i]) return fail(assets[i].path + ": " + results[i].error());
    compressed.push_back(std::move(*results[i]));
  }
  return compressed;
}

std::string window_initialiser(const WindowOptions& w) {
  std::ostringstream out;
  out << "{" << literal(w.label) << ", " << literal(w.url) << ", " << literal(w.title) << ", "
      << w.width << "U, " << w.height << "U, " << w.min_width << "U, " << w.min_height << "U, "
      << literal(w.background) << "}";
  return out.str();
}

std::string asset_definitions(const std::vector<WebAsset>& assets,
                              const std::vector<std::string>& compressed) {
  if (assets.empty()) return "";
  std::string out;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out += "constexpr std::string_view kAssetData" + std::to_string(i) + " =\n" +
           literal(compressed[i]) + ";\n";
  }
  out += "constexpr EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < assets.size(); ++i) {
    out += "    {" + literal(assets[i].path) + ", kAssetData" + std::to_string(i) + ", " +
           std::to_string(assets[i].bytes.size()) + "U},\n";
  }
  return out + "};\n";
}

std::string inline_hash_definitions(const std::vector<WebAsset>& assets) {
  std::string out;
  std::string table = "constexpr DocumentHashes kInlineHashes[] = {\n";
  std::size_t index = 0;
  for (const WebAsset& asset : assets) {
    if (!asset.path.ends_with(".html")) continue;
    const TextArray hashes =
        text_array("kInline" + std::to_string(index++), inline_script_hashes(asset.bytes));
    out += hashes.definition;
    table += "    {" + literal(asset.path) + ", " + hashes.view + "},\n";
  }
  if (index == 0) return "";
  return out + table + "};\n";
}

std::string capability_definitions(const HostConfig& config) {
  if (config.capabilities.empty()) return "";
  std::string out;
  std::string table = "constexpr Capability kCapabilities[] = {\n";
  for (std::size_t i = 0; i < config.capabilities.size(); ++i) {
    const CapabilitySpec& capability = config.capabilities[i];
    const TextArray windows =
        text_array("kCapabilityWindows" + std::to_string(i), capability.windows);
    const TextArray grants =
        text_array("kCapabilityPermissions" + std::to_string(i), capability.permissions);
    out += windows.definition + grants.definition;
    table += "    {" + literal(capability.identifier) + ", " + windows.view + ", " + grants.view +
             "},\n";
  }
  return out + table + "};\n";
}

std::string command_definitions(const HostConfig& config) {
  std::string out = "constexpr CommandPermission kCommands[] = {\n";
  auto add = [&](const std::string& command) {
    out += "    {" + literal(command) + ", " + literal(allow_permission(command)) + "},\n";
  };
  std::for_each(config.commands.begin(), config.commands.end(), add);
  std::for_each(config.plugin_commands.begin(), config.plugin_commands.end(), add);
  return out + "};\n";
}

}  // namespace

GenResult<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view core = text;
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
    if (!valid_identifiers(version.build, false)) return fail("invalid build metadata");
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    version.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (!valid_identifiers(version.pre, true)) return fail("invalid pre-release");
  }
  const std::vector<std::string_view> numbers = split(core, '.');
  if (numbers.size() != 3) return fail("a version has three numbers");
  auto major = version_number(numbers[0]);
  auto minor = version_number(numbers[1]);
  auto patch = version_number(numbers[2]);
  if (!major) return fail(major.error());
  if (!minor) return fail(minor.error());
  if (!patch) return fail(patch.error());
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string allow_permission(std::string_view command) {
  std::string name(command);
  std::string prefix;
  if (name.starts_with("plugin:")) {
    const std::size_t bar = name.find('|');
    prefix = name.substr(7, bar - 7) + ":";
    name = bar == std::string::npos ? "" : name.substr(bar + 1);
  }
  std::replace(name.begin(), name.end(), '_', '-');
  return prefix + "allow-" + name;
}

std::string deny_permission(std::string_view command) {
  std::string allow = allow_permission(command);
  const std::size_t at = allow.find("allow-");
  return allow.replace(at, 5, "deny");
}

std::vector<std::string> permission_list(const HostConfig& config) {
  std::vector<std::string> list;
  for (const auto* commands : {&config.commands, &config.plugin_commands}) {
    for (const std::string& command : *commands) {
      list.push_back(allow_permission(command));
      list.push_back(deny_permission(command));
    }
  }
  return list;
}

GenResult<HostConfig> read_host_config(std::string_view json_text) {
  const Json root = core::parse_json(json_text);
  if (root.is_discarded() || !root.is_object())
    return fail("the configuration is not a JSON object");
  HostConfig config;
  for (auto [field, name] : {std::pair{&config.product_name, "productName"},
                             {&config.version, "version"},
                             {&config.identifier, "identifier"},
                             {&config.package_name, "packageName"},
                             {&config.description, "description"}}) {
    auto text = text_member(root, name);
    if (!text) return fail(text.error());
    *field = *text;
  }
  auto package = parse_semver(config.version);
  if (!package) return fail("version: " + package.error());
  config.package = *package;

  const Json* windows = member(root, "windows");
  if (windows == nullptr || !windows->is_array() || windows->empty()) {
    return fail("the configuration lists no window");
  }
  for (const Json& entry : *windows) {
    auto window = read_window(entry);
    if (!window) return fail(window.error());
    config.windows.push_back(*window);
  }

  const Json* origins = member(root, "origins");
  const Json* csp = member(root, "csp");
  const Json* dev_csp = member(root, "devCsp");
  if (origins == nullptr || !origins->is_object() || csp == nullptr || dev_csp == nullptr) {
    return fail("the configuration needs \"origins\", \"csp\" and \"devCsp\"");
  }
  for (auto [field, name] : {std::pair{&config.web_service, "webService"},
                             {&config.download_service, "downloadService"}}) {
    auto origin = text_member(*origins, name);
    if (!origin) return fail(origin.error());
    if (!origin->starts_with("https://")) {
      return fail("origin \"" + std::string(name) + "\" must be an https address");
    }
    *field = *origin;
  }
  auto policy = read_policy(*csp, *origins);
  auto dev_policy = read_policy(*dev_csp, *origins);
  if (!policy) return fail(policy.error());
  if (!dev_policy) return fail(dev_policy.error());
  config.csp = *policy;
  config.dev_csp = *dev_policy;

  const Json* updater = member(root, "updater");
  if (updater == nullptr || !updater->is_object())
    return fail("the configuration needs \"updater\"");
  auto endpoints = text_list(*updater, "endpoints");
  auto pubkey = text_member(*updater, "pubkey");
  auto install_mode = text_member(*updater, "installMode");
  if (!endpoints) return fail(endpoints.error());
  if (!pubkey) return fail(pubkey.error());
  if (!install_mode) return fail(install_mode.error());
  config.update_endpoints = *endpoints;
  config.update_pubkey = *pubkey;
  config.install_mode = *install_mode;

  auto commands = text_list(root, "commands");
  auto plugin_commands = text_list(root, "pluginCommands");
  if (!commands) return fail(commands.error());
  if (!plugin_commands) return fail(plugin_commands.error());
  if (commands->empty()) return fail("the configuration lists no command");
  config.commands = *commands;
  config.plugin_commands = *plugin_commands;
  const std::vector<std::string> permissions = permission_list(config);
  const std::set<std::string> known(permissions.begin(), permissions.end());
  if (known.size() != permissions.size()) return fail("a command is listed twice");

  const Json* capabilities = member(root, "capabilities");
  if (capabilities == nullptr) return fail("the configuration needs \"capabilities\"");
  auto read = read_capabilities(*capabilities, known);
  if (!read) return fail(read.error());
  config.capabilities = *read;
  return config;
}

GenResult<std::vector<WebAsset>> read_web_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<WebAsset> assets;
  std::filesystem::recursive_directory_iterator it(folder, error);
  if (error) return fail("cannot read " + folder.string() + ": " + error.message());
  for (; it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) return fail("cannot read " + folder.string() + ": " + error.message());
    if (!it->is_regular_file(error)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) return fail("cannot read " + it->path().string());
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    assets.push_back(WebAsset{"/" + relative, bytes.str()});
  }
  std::sort(assets.begin(), assets.end(),
            [](const WebAsset& a, const WebAsset& b) { return a.path < b.path; });
  return assets;
}

std::string hash_source(std::string_view bytes) {
  const core::Sha256Digest digest = core::sha256(bytes);
  return "'sha256-" + base64(digest) + "'";
}

std::vector<std::string> script_hashes(const std::vector<WebAsset>& assets) {
  std::vector<std::string> hashes;
  for (const WebAsset& asset : assets) {
    if (is_script_asset(asset.path)) hashes.push_back(hash_source(asset.bytes));
  }
  std::sort(hashes.begin(), hashes.end());
  return hashes;
}

std::vector<std::string> inline_script_hashes(std::string_view html) {
  const std::string folded = lower(html);
  std::vector<std::string> hashes;
  std::size_t at = 0;
  while ((at = folded.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = folded.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t close = folded.find("</script", tag_end);
    if (close == std::string::npos) break;
    if (!has_src_attribute(html.substr(at, tag_end - at))) {
      hashes.push_back(hash_source(html.substr(tag_end + 1, close - tag_end - 1)));
    }
    at = close;
  }
  return hashes;
}

GenResult<std::string> brotli_compress(std::string_view bytes, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) return fail("too large to compress");
  std::string out(size, '\0');
  if (BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                            reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
    return fail("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string cpp_string_literal(std::string_view bytes) {
  constexpr std::size_t kBytesPerLine = 48;
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % kBytesPerLine == 0) out += "\"\n    \"";
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\' && byte != '?') {
      out += static_cast<char>(byte);
      continue;
    }
    // Always three octal digits, so a following digit never joins the escape.
    out += '\\';
    out += static_cast<char>('0' + ((byte >> 6) & 7));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
  }
  return out + "\"";
}

GenResult<std::string> emit_context_source(const HostConfig& config,
                                           const std::vector<WebAsset>& assets, int quality) {
  auto compressed = compress_all(assets, quality);
  if (!compressed) return fail(compressed.error());

  std::string windows = "constexpr WindowEntry kWindows[] = {\n";
  for (const WindowOptions& window : config.windows)
    windows += "    " + window_initialiser(window) + ",\n";
  windows += "};\n";

  const TextArray endpoints = text_array("kUpdateEndpoints", config.update_endpoints);
  const TextArray hashes = text_array("kScriptHashes", script_hashes(assets));
  const TextArray permissions = text_array("kPermissions", permission_list(config));
  const std::string inline_hashes = inline_hash_definitions(assets);
  const SemVer& v = config.package;

  std::ostringstream out;
  out << "// Generated by tavoro_context_gen from the host configuration and the web\n"
         "// build's folder. Do not edit.\n"
         "#include \"desktop/lib/generated_context.hpp\"\n\n"
         "namespace tavoro::desktop::generated {\n"
         "namespace {\n"
         "using namespace std::string_view_literals;\n\n"
      << windows << endpoints.definition << hashes.definition << permissions.definition
      << inline_hashes << command_definitions(config) << capability_definitions(config)
      << asset_definitions(assets, *compressed) << "}  // namespace\n\n"
      << "const GeneratedContext& generated_context_data() {\n"
         "  static constexpr GeneratedContext kContext{\n"
      << "      .product_name = " << literal(config.product_name) << ",\n"
      << "      .version = " << literal(config.version) << ",\n"
      << "      .identifier = " << literal(config.identifier) << ",\n"
      << "      .package_name = " << literal(config.package_name) << ",\n"
      << "      .description = " << literal(config.description) << ",\n"
      << "      .package = {" << v.major << "U, " << v.minor << "U, " << v.patch << "U, "
      << literal(v.pre) << ", " << literal(v.build) << "},\n"
      << "      .windows = kWindows,\n"
      << "      .services = {" << literal(config.web_service) << ", "
      << literal(config.download_service) << "},\n"
      << "      .updater = {" << endpoints.view << ", " << literal(config.update_pubkey) << ", "
      << literal(config.install_mode) << "},\n"
      << "      .csp = " << literal(config.csp) << ",\n"
      << "      .dev_csp = " << literal(config.dev_csp) << ",\n"
      << "      .script_hashes = " << hashes.view << ",\n"
      << "      .inline_hashes = " << (inline_hashes.empty() ? "{}" : "kInlineHashes") << ",\n"
      << "      .commands = kCommands,\n"
      << "      .permissions = " << permissions.view << ",\n"
      << "      .capabilities = " << (config.capabilities.empty() ? "{}" : "kCapabilities") << ",\n"
      << "      .assets = " << (assets.empty() ? "{}" : "kAssets") << ",\n"
      << "  };\n"
         "  return kContext;\n"
         "}\n\n"
         "}  // namespace tavoro::desktop::generated\n";
  return out.str();
}

}  // namespace tavoro::tools
