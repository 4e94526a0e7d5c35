// The client list: cloud books first, packs of other businesses after them, and the
// switcher's search.
import { describe, expect, it } from "vitest";
import { validatePackFile } from "@/pack/pack-file";
import { packJson } from "@/pack/test-packs";
import { matchesSearch, mergeClients, type CloudClient } from "./client-list";

function cloud(name: string): CloudClient {
  const bookId = name.toLowerCase().replace(/\W/g, "");
  return { key: `cloud:${bookId}`, kind: "cloud", name, bookId, orgId: null, serverUrl: "https://books", role: "accountant", country: "ke" };
}

describe("the client list", () => {
  const packOf = (name: string, lineage: string) => validatePackFile(packJson({ name, lineage }))!;

  it("lists a pack whose name is a cloud client's only once, and sorts ignoring case and accents", () => {
    const clients = mergeClients(
      [cloud("Zawadi Stores"), cloud("  duka la mama ")],
      [packOf("Duka la Mama", "a1"), packOf("Éclair Bakery", "b2"), packOf("eagle traders", "c3")],
    );
    expect(clients.map((client) => [client.kind, client.name])).toEqual([
      ["cloud", "  duka la mama "],
      ["pack", "eagle traders"],
      ["pack", "Éclair Bakery"],
      ["cloud", "Zawadi Stores"],
    ]);
  });

  it("searches by every word, ignoring case", () => {
    expect(matchesSearch("Mama Mboga Traders", "mboga  MAMA")).toBe(true);
    expect(matchesSearch("Mama Mboga Traders", "mama shop")).toBe(false);
  });
});
