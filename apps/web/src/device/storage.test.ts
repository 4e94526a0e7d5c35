import { reportError } from "@/app/notify";
import {
  PROBE_KEY,
  readLocal,
  readSession,
  removeBusinessKeys,
  resetStorageProbe,
  scopedKey,
  writeLocal,
  writeSession,
} from "./storage";

vi.mock("@/app/notify", () => ({ reportError: vi.fn() }));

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
