// The packs' statement readers: order, the reader each bank profile becomes, and
// patterns the page's regular expressions take.
import { bankProfiles, statementReaders } from "./statement-readers";

describe("statement readers of the packs", () => {
  it("lists each pack's readers in order, profiles as bank readers", () => {
    const ke = statementReaders("ke");
    expect(ke.map((reader) => reader.id)).toEqual([
      "ke.mpesa-statement",
      "ke.mpesa-business",
      "ke.airtel-money",
      "ke.equity",
      "ke.kcb",
      "ke.coop",
      "ke.ncba",
      "ke.absa",
      "ke.stanbic",
      "ke.im",
      "generic.table",
      "generic.ofx",
    ]);
    expect(ke[3]).toMatchObject({ kind: "bank", accepts: ["csv", "xlsx", "pdf"], moneyRole: "bank", account: { name: "Equity Bank", words: ["equity"] } });
    expect(ke.find((reader) => reader.id === "ke.stanbic")?.accepts).toEqual(["csv", "xlsx"]);
    expect(ke[1]).toMatchObject({ kind: "ke", account: { name: "M-PESA Till", own: true } });
    expect(statementReaders("za").map((reader) => reader.id)).toEqual([
      "za.fnb",
      "za.capitec",
      "za.absa",
      "za.standardbank",
      "za.nedbank",
      "generic.table",
      "generic.ofx",
    ]);
    expect(statementReaders("ng").map((reader) => reader.label)).toEqual(["Other bank (CSV or Excel)", "Bank statement (OFX)"]);
  });

  it("keeps every profile pattern compilable by the page's regular expressions", () => {
    for (const profile of bankProfiles()) {
      const patterns = [profile.pdf?.name, profile.pdf?.header];
      for (const table of profile.tables as { header: { pattern: { source: string; flags: string } }[] }[]) {
        patterns.push(...table.header.map((column) => column.pattern));
      }
      for (const pattern of patterns) {
        if (pattern) expect(() => new RegExp(pattern.source, `${pattern.flags}u`)).not.toThrow();
      }
    }
  });
});
