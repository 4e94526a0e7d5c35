import { isDesktopHost } from "@/host/desktop";
import { reportError } from "@/notify/notify";
import {
  PROBE_KEY,
  readLocal,
  readSession,
  removeBusinessKeys,
  requestPersistentStorage,
  resetStorageProbe,
  scopedKey,
  storageInfo,
  writeLocal,
  writeSession,
} from "./storage";

vi.mock("@/notify/notify", () => ({ reportError: vi.fn() }));
vi.mock("@/host/desktop", () => ({ isDesktopHost: vi.fn(() => false) }));

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  resetStorageProbe();
  vi.mocked(reportError).mockClear();
});

describe("device storage", () => {
  it("falls back to memory for the page when the storage cannot be written, and says so once", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("blocked", "SecurityError");
    });
    try {
      expect(writeLocal("tavoro.theme", "dark")).toBe(true);
      expect(readLocal("tavoro.theme")).toBe("dark");
      expect(writeLocal("tavoro.other", "x")).toBe(true);
      expect(reportError).toHaveBeenCalledTimes(1);
      expect(reportError).toHaveBeenCalledWith(expect.anything(), { source: "operation", operation: "load" });
    } finally {
      setItem.mockRestore();
    }
    expect(localStorage.getItem("tavoro.theme")).toBeNull();
    expect(localStorage.getItem(PROBE_KEY)).toBeNull();
  });

  it("never throws when a write fails later (a full storage)", () => {
    readLocal("warm-up");
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      expect(writeLocal("tavoro.big", "x")).toBe(false);
    } finally {
      setItem.mockRestore();
    }
  });

  it.each(["tavoro.sessionToken", "tavoro.backup.passphrase", "tavoro.recoveryKey", "tavoro.syncSecret"])(
    "refuses to keep %s in local storage",
    (key) => {
      expect(writeLocal(key, "s3cret")).toBe(false);
      expect(localStorage.getItem(key)).toBeNull();
    },
  );

  it("removes every local and session key of one business only", () => {
    writeLocal(scopedKey("tavoro.draft", "shop0001"), "a");
    writeLocal(scopedKey("tavoro.draft", "shop00012"), "b");
    writeSession(scopedKey("tavoro.tab", "shop0001"), "c");
    writeLocal("tavoro.businesses", "[]");
    removeBusinessKeys("shop0001");
    expect(readLocal("tavoro.draft:shop0001")).toBeNull();
    expect(readSession("tavoro.tab:shop0001")).toBeNull();
    expect(readLocal("tavoro.draft:shop00012")).toBe("b");
    expect(readLocal("tavoro.businesses")).toBe("[]");
  });
});

describe("what the browser keeps", () => {
  // jsdom has no storage manager: the test gives the browser one for a while.
  async function withStorage<T>(manager: Partial<StorageManager> | undefined, run: () => Promise<T>): Promise<T> {
    Object.defineProperty(navigator, "storage", { value: manager, configurable: true });
    try {
      return await run();
    } finally {
      delete (navigator as { storage?: unknown }).storage;
    }
  }

  it("is always kept, with unknown sizes, in the desktop program", async () => {
    vi.mocked(isDesktopHost).mockReturnValueOnce(true).mockReturnValueOnce(true);
    expect(await requestPersistentStorage()).toBe(true);
    expect(await storageInfo()).toEqual({ persisted: true, installed: true, usageBytes: null, quotaBytes: null });
  });

  it.each<[string, Partial<StorageManager> | undefined, boolean]>([
    ["already persisted", { persisted: async () => true, persist: vi.fn() }, true],
    ["granted on request", { persisted: async () => false, persist: async () => true }, true],
    ["refused", { persisted: async () => false, persist: async () => false }, false],
    ["failing", { persisted: async () => Promise.reject(new Error("no")) }, false],
    ["without the request", {}, false],
    ["without storage at all", undefined, false],
  ])("asks a browser for persistence: %s", async (_case, manager, expected) => {
    expect(await withStorage(manager, requestPersistentStorage)).toBe(expected);
  });

  it("reads a browser's estimate", async () => {
    const manager = { persisted: async () => false, estimate: async () => ({ usage: 2_048, quota: 1_000_000 }) };
    expect(await withStorage(manager, storageInfo)).toEqual({
      persisted: false,
      installed: false,
      usageBytes: 2_048,
      quotaBytes: 1_000_000,
    });
  });
});
