// Host commands, the device identity and link handling of the desktop host.
import { reportError } from "@/notify/notify";
import { deviceIdentity, invoke, isDesktopHost, isMobileHost, loadDeviceIdentity } from "./desktop";

vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));

const json = (value: unknown, status = 200) =>
  new Response(JSON.stringify(value), { status, headers: { "content-type": "application/json" } });

function shell(reply: (command: string, init: RequestInit) => Response) {
  const calls: { command: string; init: RequestInit }[] = [];
  vi.stubGlobal("fetch", async (url: string, init: RequestInit) => {
    const command = decodeURIComponent(url.replace("/ipc/", ""));
    calls.push({ command, init });
    return reply(command, init);
  });
  return calls;
}

afterEach(() => {
  delete window.tavoroHost;
  vi.unstubAllGlobals();
});

describe("host commands", () => {
  it("fail outside the desktop app", async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(invoke("app_version")).rejects.toMatchObject({
      name: "DbError",
      message: "Open the Tavoro desktop app to use this action.",
    });
  });

  it("post JSON or a raw body with its headers, and turn a 400 payload into a DbError", async () => {
    window.tavoroHost = {};
    const calls = shell((command) =>
      command === "db_request" ? json({ message: "Enter the business name.", code: "INVALID_INPUT" }, 400) : json("0.3.0"),
    );
    await expect(invoke("app_version")).resolves.toBe("0.3.0");
    await expect(invoke("db_request", new Uint8Array([1]), { "tavoro-method": "importDatabase" })).rejects.toMatchObject({
      name: "DbError",
      message: "Enter the business name.",
      code: "INVALID_INPUT",
    });
    expect(calls[0]!.init).toMatchObject({ method: "POST", body: "{}" });
    expect(calls[1]!.init.headers).toEqual({
      "content-type": "application/octet-stream",
      "tavoro-method": "importDatabase",
    });
  });

  it("recognises the mobile host by its user agent", () => {
    window.tavoroHost = {};
    vi.stubGlobal("navigator", { userAgent: "Mozilla/5.0 (Linux; Android 14)" });
    expect(isMobileHost()).toBe(true);
    vi.stubGlobal("navigator", { userAgent: "Mozilla/5.0 (X11; Linux x86_64)" });
    expect(isMobileHost()).toBe(false);
  });
});

describe("the device identity and links", () => {
  it("is unreadable before it loaded, may be loaded again after a failure, and sends links outside", async () => {
    window.tavoroHost = {};
    expect(() => deviceIdentity()).toThrow("Unlock your system keychain and restart Tavoro.");
    let keychainOpen = false;
    const calls = shell((command) => {
      if (command === "device_identity") {
        if (keychainOpen) return json("0b7c5c2e-3f7d-4a55-9a4e-1c1f4f1b2d3e");
        return json({ message: "Locked", code: "KEYCHAIN_UNAVAILABLE" }, 400);
      }
      return command === "open_external" ? json({ message: "Refused", code: "FILE_ACCESS" }, 400) : json(null);
    });
    await expect(loadDeviceIdentity()).rejects.toMatchObject({ code: "KEYCHAIN_UNAVAILABLE" });
    keychainOpen = true;
    await expect(loadDeviceIdentity()).resolves.toBe("0b7c5c2e-3f7d-4a55-9a4e-1c1f4f1b2d3e");
    expect(deviceIdentity()).toBe("0b7c5c2e-3f7d-4a55-9a4e-1c1f4f1b2d3e");

    document.body.innerHTML = '<a href="https://example.com/help"><span>Help</span></a><a href="/settings">In app</a>';
    const outside = new MouseEvent("click", { bubbles: true, cancelable: true });
    document.querySelector("span")!.dispatchEvent(outside);
    const inside = new MouseEvent("click", { bubbles: true, cancelable: true });
    document.querySelector('a[href="/settings"]')!.dispatchEvent(inside);
    expect(outside.defaultPrevented).toBe(true);
    expect(inside.defaultPrevented).toBe(false);
    await vi.waitFor(() => expect(reportError).toHaveBeenCalled());
    expect(calls.filter((c) => c.command === "open_external").map((c) => JSON.parse(c.init.body as string))).toEqual([
      { url: "https://example.com/help" },
    ]);
    expect(vi.mocked(reportError).mock.calls[0]![1]).toMatchObject({ operation: "open_link" });
  });
});
