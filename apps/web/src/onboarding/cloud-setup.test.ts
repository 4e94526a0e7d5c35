import { beforeEach, describe, expect, it, vi } from "vitest";
import { businessStore } from "@/device/businesses";
import { packById } from "@/packs/packs";
import { PROVISION_KEY, provisionCloudBooks, provisionKey, readDraft, saveDraft } from "./cloud-setup";
import { initialValues } from "./wizard";

vi.mock("@/wasm/helpers", async () => ({ helperRequest: (await import("@/device/testing/fake-helpers")).fakeHelperRequest }));

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});

describe("cloud books from set-up", () => {
  it("reuses the provision key while the name, country and organisation stay, and makes a new one when one changes", () => {
    let n = 0;
    const next = () => `key-${++n}`;
    expect(provisionKey(" Duka ", "ke", null, localStorage, next)).toBe("key-1");
    expect(provisionKey("Duka", "ke", null, localStorage, next)).toBe("key-1");
    expect(provisionKey("Duka Two", "ke", null, localStorage, next)).toBe("key-2");
    expect(provisionKey("Duka Two", "za", null, localStorage, next)).toBe("key-3");
    expect(provisionKey("Duka Two", "za", "org_1", localStorage, next)).toBe("key-4");
    expect(provisionKey("Duka Two", "za", "org_1", localStorage, next)).toBe("key-4");
    expect(JSON.parse(localStorage.getItem(PROVISION_KEY) as string)).toEqual({ key: "key-4", fingerprint: '["Duka Two","za","org_1"]' });
  });

  it("a repeat after a lost answer sends the same key and registers the books once", async () => {
    const values = { ...initialValues("ke", "cloud"), name: "Duka", kind: "shop" as const, size: "small" as const };
    const createBook = vi
      .fn()
      .mockRejectedValueOnce(new Error("Cannot reach Tavoro Cloud."))
      .mockResolvedValue({ bookId: "bookcloud0001", serverUrl: "https://books.tavoro.example" });
    const stages: string[] = [];
    await expect(provisionCloudBooks({ createBook }, values, packById("ke"), (s) => stages.push(s))).rejects.toThrow();
    const first = await provisionCloudBooks({ createBook }, values, packById("ke"), (s) => stages.push(s));
    const again = await provisionCloudBooks({ createBook }, values, packById("ke"), () => {});
    expect(createBook.mock.calls[0]?.[1]).toBe(createBook.mock.calls[1]?.[1]);
    expect(createBook.mock.calls[0]?.[0]).toEqual({ name: "Duka", country: "ke" });
    expect(again.id).toBe(first.id);
    expect(businessStore.list().filter((b) => b.bookId === "bookcloud0001")).toHaveLength(1);
    expect(stages).toEqual(["creating", "creating", "settingUp"]);
  });

  it("resumes a draft only with a name, kind, size and a known pack, cut to its limits", () => {
    const values = {
      ...initialValues("ke"),
      name: "N".repeat(120),
      kind: "shop" as const,
      size: "small" as const,
      branchSeq: 5000,
    };
    saveDraft(values);
    const draft = readDraft(["ke", "za"]);
    expect(draft?.name).toHaveLength(80);
    expect(draft?.branchSeq).toBe(1000);
    expect(readDraft(["za"])).toBeNull();
    saveDraft({ ...values, kind: "" });
    expect(readDraft(["ke"])).toBeNull();
  });
});
