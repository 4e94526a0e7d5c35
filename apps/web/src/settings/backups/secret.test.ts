import type { Sealer } from "@/device/secret-sealer";
import { readBackupSecret, writeBackupSecret, type SecretDeps } from "./secret";

vi.mock("@/engine/client", () => ({ db: {} }));
vi.mock("@/page/backup-state", () => ({ BACKUP_SECRET_META: "backup.secret" }));

// A device whose sealing key is `device`: it opens only what it sealed for the same business.
function deviceSealer(device: string): Sealer {
  return {
    seal: async (businessId, metaKey, plain) => btoa(JSON.stringify([device, businessId, metaKey, plain])),
    open: async (businessId, metaKey, sealed) => {
      const [by, business, key, plain] = JSON.parse(atob(sealed)) as string[];
      return by === device && business === businessId && key === metaKey ? (plain ?? null) : null;
    },
  };
}

function book(device: string, stored: string | null): SecretDeps & { meta: Map<string, string> } {
  const meta = new Map<string, string>();
  if (stored !== null) meta.set("backup.secret", stored);
  return {
    meta,
    getMeta: async (key) => meta.get(key) ?? null,
    setMeta: async (key, value) => void meta.set(key, value),
    sealer: deviceSealer(device),
  };
}

const secret = { passphrase: "mangoes in the rain", recoveryKey: "ABCD-EFGH-2345-6789-WXYZ-K2M3-P4Q5-R6S7" };

describe("backup protection in the book", () => {
  it("is stored sealed, never in the clear, and read back on the same device", async () => {
    const mine = book("laptop", null);
    expect(await readBackupSecret("biz1", mine)).toEqual({ kind: "none" });
    await writeBackupSecret("biz1", secret, mine);
    const stored = mine.meta.get("backup.secret")!;
    expect(JSON.parse(stored)).toMatchObject({ v: 1, sealed: expect.any(String) });
    expect(stored).not.toContain("mangoes");
    expect(await readBackupSecret("biz1", mine)).toEqual({ kind: "set", secret });
  });

  it("reads an older book's plain value and stores it sealed", async () => {
    const older = book("laptop", JSON.stringify(secret));
    expect(await readBackupSecret("biz1", older)).toEqual({ kind: "set", secret });
    expect(older.meta.get("backup.secret")).not.toContain("mangoes");
    expect(await readBackupSecret("biz1", older)).toEqual({ kind: "set", secret });
  });

  it.each([
    ["another device's sealed value", "phone", "biz1"],
    ["a value sealed for another business", "laptop", "biz2"],
  ])("reads %s as not set up here", async (_case, device, business) => {
    const elsewhere = book(device, null);
    await writeBackupSecret(business, secret, elsewhere);
    const here = book("laptop", elsewhere.meta.get("backup.secret")!);
    expect(await readBackupSecret("biz1", here)).toEqual({ kind: "elsewhere" });
  });
});
