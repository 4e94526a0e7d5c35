import { followableAddress, type ExpectedAddress } from "./urls";

const LOOPBACK: ExpectedAddress = { kind: "loopback", port: 53124 };
const APP_LINK: ExpectedAddress = { kind: "applink", origin: "https://app.tavoro.example" };
const WEB: ExpectedAddress = { kind: "web" };

describe("addresses handed out by servers", () => {
  it.each<[string, ExpectedAddress]>([
    ["http://127.0.0.1:53124/cb?code=abc", LOOPBACK],
    ["https://app.tavoro.example/native/cb?code=abc", APP_LINK],
    ["https://login.example.com/sso/start?state=1", WEB],
  ])("follows %s", (address, expected) => {
    expect(followableAddress(address, expected)?.href).toBe(address);
  });

  it.each<[string, unknown, ExpectedAddress]>([
    ["another port", "http://127.0.0.1:53125/cb?code=abc", LOOPBACK],
    ["another loopback name", "http://localhost:53124/cb?code=abc", LOOPBACK],
    ["another path", "http://127.0.0.1:53124/admin", LOOPBACK],
    ["https on the loopback", "https://127.0.0.1:53124/cb", LOOPBACK],
    ["a user name", "http://me@127.0.0.1:53124/cb", LOOPBACK],
    ["a fragment", "http://127.0.0.1:53124/cb#x", LOOPBACK],
    ["another host for the app link", "https://evil.example/native/cb", APP_LINK],
    ["plain http", "http://login.example.com/", WEB],
    ["a script address", "javascript:alert(1)", WEB],
    ["a data address", "data:text/html,hi", WEB],
    ["a file address", "file:///etc/passwd", WEB],
    ["a user name on the web", "https://app.tavoro.example@evil.example/", WEB],
    ["a control character", "https://login.example.com/\u0000", WEB],
    ["something that is not text", { href: "https://x.example" }, WEB],
  ])("refuses %s", (_case, address, expected) => {
    expect(followableAddress(address, expected)).toBeNull();
  });
});
