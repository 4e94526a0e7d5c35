// The pack readers and bank profiles, loaded with the screen rather than with the first page.
import { queryOptions } from "@tanstack/react-query";
import { asReadersData, type StatementReadersData } from "./readers";

export async function loadReadersData(): Promise<StatementReadersData | null> {
  return asReadersData((await import("@/packs/statement-readers.json")).default);
}

export const readersDataQuery = queryOptions({ queryKey: ["statement-readers"], queryFn: loadReadersData, staleTime: Infinity });
