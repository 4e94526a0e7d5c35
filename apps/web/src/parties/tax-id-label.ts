// The name of a contact's tax number in the open book, which its country pack decides:
// read from the book's company, the one record books and screens share under its key.
import { useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { taxIdLabel } from "@/packs/kra-pin";

export function useTaxIdLabel(): string {
  const company = useQuery({ queryKey: ["db", "company"], queryFn: async () => (await db.company()) as { packId?: string | null } | null });
  return taxIdLabel(company.data?.packId);
}
