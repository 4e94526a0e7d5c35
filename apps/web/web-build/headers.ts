// The static host's header rules of the web deployment ("/_headers"): the
// security headers the desktop shell gives its own pages, written once for a
// plain web server, with long caching of the hashed build files and none of the
// service worker, which must be checked for a newer copy on every visit.
export interface HostConfig {
  origins: Record<string, string>;
  csp: string[][];
}

const ONE_YEAR_SECONDS = 31_536_000;

/**
 * The desktop's production directives with its origins filled in. The style
 * rule keeps 'unsafe-inline' as on the desktop: the boot page's markup, the
 * theme swap and printing put styles inline, which hashes alone would refuse.
 */
export function webPolicy(config: HostConfig): string {
  const fill = (source: string) => source.replace(/\{(\w+)\}/g, (_, name: string) => config.origins[name] ?? "");
  return config.csp
    .map((directive) => directive.map(fill).filter((source) => source !== "").join(" "))
    .join("; ");
}

/** The "/_headers" file: every page's security headers, then per-path caching and types. */
export function headersFile(policy: string): string {
  const rules: [string, string[]][] = [
    [
      "/*",
      [
        `Content-Security-Policy: ${policy}`,
        `Strict-Transport-Security: max-age=${ONE_YEAR_SECONDS}`,
        "X-Frame-Options: DENY",
        "X-Content-Type-Options: nosniff",
        "Referrer-Policy: strict-origin-when-cross-origin",
        "Permissions-Policy: camera=(self)",
        "Cross-Origin-Opener-Policy: same-origin",
      ],
    ],
    ["/assets/*", [`Cache-Control: public, max-age=${ONE_YEAR_SECONDS}, immutable`]],
    ["/assets/*.wasm", ["Content-Type: application/wasm"]],
    ["/sw.js", ["Cache-Control: no-cache"]],
    ["/sw-engine.js", ["Cache-Control: no-cache"]],
    ["/sw-app.js", ["Cache-Control: no-cache"]],
  ];
  return rules.map(([path, lines]) => [path, ...lines.map((line) => `  ${line}`)].join("\n")).join("\n") + "\n";
}
