// "What you sell": each item sold with its KRA category, kept once so invoices reach
// eTIMS with the codes KRA expects; items sold but not mapped are proposed.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { businessProfileQuery, companyQuery, vatSettings } from "@/books";
import { db, methodServed } from "@/engine/client";
import { Badge, Button, Card, CardContent, CardDescription, CardHeader, CardTitle, RetryAlert, Skeleton } from "@/kit";
import { etims as defaultClient, etimsCodesQuery, type EtimsClient } from "@/etims/client";
import { etimsItemsQuery } from "@/etims/items";
import { useBookToday } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { core } from "@/wasm/core";
import { ItemDialog } from "@/stock-common/etims-item-dialog";
import { categoryLine, confirmable, confirmLabel, itemRows, stockSoldLines, type ItemMapping, type SoldLine, type StockForSale } from "@/stock-common/etims-item-rules";
import { useSaveEtimsItems } from "@/stock-common/use-save-etims-items";

interface InvoiceLines {
  status?: string;
  lines?: { description?: unknown; taxClass?: unknown; taxRateBps?: unknown }[];
}

// The lines of issued invoices, newest first, each with the tax band the books send it under.
export const soldLinesQuery = {
  queryKey: ["db", "invoices", "etims-lines"],
  queryFn: async (): Promise<SoldLine[]> => {
    const invoices = ((await db.listInvoices()) ?? []) as InvoiceLines[];
    const sold: SoldLine[] = [];
    for (const invoice of invoices) {
      if (invoice.status === "draft" || invoice.status === "void") continue;
      for (const line of invoice.lines ?? []) {
        if (typeof line.description !== "string") continue;
        const taxClass = typeof line.taxClass === "string" ? line.taxClass : null;
        const taxType = typeof line.taxRateBps === "number" ? core.etimsTaxBand(taxClass, line.taxRateBps) : null;
        sold.push({ name: line.description, taxType });
      }
    }
    return sold;
  },
};

const stockForSaleQuery = {
  queryKey: ["db", "stock", "items", "etims"],
  queryFn: async () => ((await db.stockItems({})) ?? []) as StockForSale[],
};

/** The list, once the books keep the item catalogue. */
export function ItemMappingCard({ client }: { client?: EtimsClient }) {
  return methodServed("etimsItems") ? <ItemMappingList client={client ?? defaultClient} /> : null;
}

function ItemMappingList({ client }: { client: EtimsClient }) {
  const { save, busy } = useSaveEtimsItems(client);
  const items = useQuery(etimsItemsQuery);
  const sold = useQuery({ ...soldLinesQuery, enabled: methodServed("listInvoices"), meta: { inlineError: true } });
  const profile = useQuery(businessProfileQuery);
  const company = useQuery(companyQuery);
  const stock = useQuery({ ...stockForSaleQuery, enabled: useFrame().offers("stockItems"), meta: { inlineError: true } });
  const today = useBookToday();
  const codes = useQuery(etimsCodesQuery);
  const [editing, setEditing] = useState<ItemMapping | null>(null);
  const vatRegistered = profile.data?.vatRegistered === true;
  const canWrite = methodServed("etimsSaveItems");
  const vat = vatSettings({ packId: company.data?.packId ?? "", vatRegistered, today });
  const rateOf = (taxClass: string) => vat.classes.find((option) => option.value === taxClass)?.rateBps ?? 0;
  const stockLines = stockSoldLines(stock.data ?? [], (taxClass) => core.etimsTaxBand(taxClass, rateOf(taxClass)));
  const rows = items.data ? itemRows(items.data, [...(sold.data ?? []), ...stockLines], vatRegistered) : null;
  const toConfirm = rows ? confirmable(rows) : [];

  return (
    <Card data-slot="etims-items">
      <CardHeader>
        <CardTitle>What you sell</CardTitle>
        <CardDescription>Pick each item&apos;s KRA category once.</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {items.error ? (
          <RetryAlert title="Couldn't read your items." onRetry={() => void items.refetch()} error={items.error} />
        ) : !rows ? (
          <Skeleton className="h-24 w-full" />
        ) : rows.length === 0 ? (
          <p className="text-sm text-muted-foreground">Items appear here after your first invoice.</p>
        ) : (
          <>
            <ul className="flex flex-col">
              {rows.map(({ mapping, saved }) => (
                <li key={mapping.key} className="flex flex-col gap-2 border-b py-3 last:border-b-0 md:flex-row md:items-center" data-slot="etims-item">
                  <div className="min-w-0 flex-1">
                    <p className="font-medium break-words">
                      {mapping.name} {!saved && <Badge variant="outline">Suggested</Badge>}
                    </p>
                    <p className="text-sm text-muted-foreground">{categoryLine(mapping)}</p>
                    {mapping.itemCode && <p className="text-xs text-muted-foreground tabular-nums">{mapping.itemCode}</p>}
                  </div>
                  <Button variant="outline" size="sm" className="w-fit" disabled={busy || !canWrite} onClick={() => setEditing(mapping)} aria-label={`Change ${mapping.name}`}>
                    Change
                  </Button>
                </li>
              ))}
            </ul>
            {toConfirm.length > 0 && (
              <Button className="w-fit" disabled={busy || !canWrite} onClick={() => void save(toConfirm)}>
                {confirmLabel(toConfirm.length)}
              </Button>
            )}
          </>
        )}
      </CardContent>
      {editing && <ItemDialog mapping={editing} codes={codes.data ?? null} vatRegistered={vatRegistered} onSave={(mapping) => save([mapping])} onClose={() => setEditing(null)} />}
    </Card>
  );
}
