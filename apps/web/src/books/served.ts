// Whether this engine serves a method yet. Parts of the forms that lean on methods of
// later work (contacts, purchase evidence, payroll payments) appear once the engine
// answers them; an engine without the method refuses it as an unknown request.
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";

const UNKNOWN_REQUEST = "Unknown database request";

// Asked with no arguments: a served method refuses the missing argument and writes nothing.
async function probe(method: string): Promise<boolean> {
  try {
    await db[method]!();
    return true;
  } catch (error) {
    return !(error instanceof Error && error.message === UNKNOWN_REQUEST);
  }
}

export function useServed(method: string): boolean {
  const served = useQuery({ queryKey: ["served", method], queryFn: () => probe(method), staleTime: Infinity });
  return served.data === true;
}
