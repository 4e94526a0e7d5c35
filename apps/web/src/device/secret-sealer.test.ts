// @vitest-environment node
import { browserSealer, openSecret, sealSecret } from "./secret-sealer";
import { memoryKeyStore } from "./testing/memory-key-store";

const SECRET = JSON.stringify({ passphrase: "three short words", recoveryKey: "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789" });

describe("the browser's secret sealer", () => {
  it("stores the sealed form and opens it again, with one key made on first use", async () => {
    const keys = memoryKeyStore();
    const sealer = browserSealer(keys);
    const stored = await sealSecret("biz-1", "backup.secret", SECRET, sealer);
    const form = JSON.parse(stored) as { v: number; sealed: string };
    expect(Object.keys(form)).toEqual(["v", "sealed"]);
    expect(form.v).toBe(1);
    expect(stored).not.toContain("three short words");
    await sealSecret("biz-1", "backup.secret", SECRET, sealer);
    expect(keys.adds).toBe(1);
    expect(await openSecret("biz-1", "backup.secret", stored, sealer)).toEqual({ plain: SECRET, needsReseal: false });
  });

  it("reads an older book's plain value and asks for it to be sealed", async () => {
    const sealer = browserSealer(memoryKeyStore());
    expect(await openSecret("biz-1", "backup.secret", SECRET, sealer)).toEqual({ plain: SECRET, needsReseal: true });
    expect(await openSecret("biz-1", "backup.secret", "not json", sealer)).toEqual({
      plain: "not json",
      needsReseal: true,
    });
  });

  it("cannot open what was sealed elsewhere, for another business, or in a later form", async () => {
    const here = browserSealer(memoryKeyStore());
    const stored = await sealSecret("biz-1", "backup.secret", SECRET, here);
    const sealed = (JSON.parse(stored) as { sealed: string }).sealed;
    const cases: [string, string, ReturnType<typeof browserSealer>][] = [
      ["another device", stored, browserSealer(memoryKeyStore())],
      ["another business", stored, here],
      ["a changed byte", JSON.stringify({ v: 1, sealed: `${sealed.slice(0, -4)}AAA=` }), here],
      ["not base64", JSON.stringify({ v: 1, sealed: "***" }), here],
      ["a later form", JSON.stringify({ v: 2, sealed }), here],
    ];
    for (const [name, value, sealer] of cases) {
      const business = name === "another business" ? "biz-2" : "biz-1";
      expect(await openSecret(business, "backup.secret", value, sealer), name).toBeNull();
    }
  });

  it("seals only the keys on its list", async () => {
    const sealer = browserSealer(memoryKeyStore());
    await expect(sealSecret("biz-1", "sync.key", "x", sealer)).rejects.toMatchObject({ code: "INVALID_INPUT" });
  });
});
