// @vitest-environment node
// The backup sealing module as built, at the real Argon2id cost, with the core
// module reading the header as the restore screen does.
import { serveBuiltModules, TEST_MODULE_URLS } from "./test-modules";

vi.mock("./asset-urls", () => TEST_MODULE_URLS);

const { decryptBackup, encryptBackup, unwrapKey, wrapKey } = await import("./sealing");
const { generateRecoveryKey, isRecoveryKeyForm, loadCoreModule, readBackupMeta } = await import("./core");

const META = {
  createdAt: "2026-10-21T08:15:00.000Z",
  appVersion: "0.3.0",
  packId: "ke",
  companyName: "Mama's Café & Co",
};
const PASSPHRASE = "river stone lamp";
// Each derivation takes 64 MiB and three passes; a test runs a few.
const SLOW = 60_000;

describe("backup sealing module (the real build)", () => {
  const book = new Uint8Array(300_000).map((_, i) => (i * 7) % 251);
  let recoveryKey = "";
  let file: Uint8Array = new Uint8Array();

  beforeAll(async () => {
    serveBuiltModules();
    await loadCoreModule();
    recoveryKey = generateRecoveryKey();
    file = await encryptBackup(book, META, PASSPHRASE, recoveryKey);
  }, SLOW);
  afterAll(() => vi.unstubAllGlobals());

  it("makes recovery keys of the agreed form", () => {
    expect(recoveryKey).toMatch(/^([0-9A-HJKMNP-TV-Z]{4}-){7}[0-9A-HJKMNP-TV-Z]{4}$/);
    expect(generateRecoveryKey()).not.toBe(recoveryKey);
    expect(isRecoveryKeyForm(recoveryKey.toLowerCase())).toBe(true);
    expect(isRecoveryKeyForm("river stone lamp")).toBe(false);
  });

  it("reads the header without either secret, and refuses what is not a backup", () => {
    expect(readBackupMeta(file)).toEqual(META);
    expect(() => readBackupMeta(new TextEncoder().encode("SQLite format 3\u0000"))).toThrow(
      expect.objectContaining({ code: "INVALID_BACKUP" }),
    );
    expect(() => readBackupMeta(file.subarray(0, 40))).toThrow(expect.objectContaining({ code: "INVALID_BACKUP" }));
  });

  it(
    "opens with the passphrase or the recovery key in any case",
    async () => {
      // Byte by byte in one call: a deep comparison of 300,000 elements takes seconds.
      expect(Buffer.from(await decryptBackup(file, PASSPHRASE)).equals(book)).toBe(true);
      expect(Buffer.from(await decryptBackup(file, recoveryKey.toLowerCase())).equals(book)).toBe(true);
    },
    SLOW,
  );

  it(
    "refuses a wrong secret and a changed header byte",
    async () => {
      await expect(decryptBackup(file, "river stone lamb")).rejects.toMatchObject({ code: "WRONG_SECRET" });
      const changed = file.slice();
      // Inside the header's JSON: the company name's first letter.
      const at = new TextDecoder().decode(changed.subarray(0, 200)).indexOf("Mama");
      changed[at] = "N".charCodeAt(0);
      expect(readBackupMeta(changed).companyName).toBe("Nama's Café & Co");
      await expect(decryptBackup(changed, PASSPHRASE)).rejects.toMatchObject({ code: "INVALID_BACKUP" });
    },
    SLOW,
  );

  it("refuses, without working on it, a slot asking for more memory than any backup is made with", async () => {
    const crafted = file.slice();
    const view = new DataView(crafted.buffer);
    // The passphrase slot follows the header; its memory cost (KiB) is 16 bytes in.
    const memoryAt = 16 + view.getUint32(12, true) + 16;
    expect(view.getUint32(memoryAt, true)).toBe(64 * 1024);
    view.setUint32(memoryAt, 1024 * 1024, true);
    await expect(decryptBackup(crafted, PASSPHRASE)).rejects.toMatchObject({
      code: "INVALID_BACKUP",
      message: "This backup couldn't be opened. Choose another Tavoro backup and try again.",
    });
  });

  it(
    "wraps and unwraps a data key",
    async () => {
      const dataKey = crypto.getRandomValues(new Uint8Array(32));
      const slot = await wrapKey(dataKey, PASSPHRASE);
      expect(slot.length).toBe(88);
      expect(await unwrapKey(slot, PASSPHRASE)).toEqual(dataKey);
      await expect(unwrapKey(slot, "nope")).rejects.toMatchObject({ code: "WRONG_SECRET" });
    },
    SLOW,
  );
});
