// The pack readers and bank profiles, loaded with the screen when the data file is there.
import { asReadersData, type StatementReadersData } from "./readers";

const files = import.meta.glob<unknown>("/src/packs/statement-readers.json", { import: "default" });

export async function loadReadersData(): Promise<StatementReadersData | null> {
  const load = Object.values(files)[0];
  return load ? asReadersData(await load()) : null;
}
