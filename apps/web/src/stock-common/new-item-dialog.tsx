// "Add a stock item" opened from outside the stock page (accepting a supplier's KRA
// invoice): the same form, with what it offers read here rather than handed down.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { accountsQuery, businessProfileQuery } from "@/books/book-reads";
import { useEtimsActive } from "@/etims/client";
import { useFrame } from "@/page/frame-context";
import { ItemDialog } from "./item-dialog";
import type { StockItem } from "./item-rules";
import { useStockMoney } from "./stock-money";
import { stockVat } from "./tax-classes";
import { useStockLocations } from "./use-stock-locations";

export function NewItemDialog({ initialName, onSaved, onClose }: { initialName: string; onSaved: (item: StockItem) => void; onClose: () => void }) {
  const frame = useFrame();
  const { money, readMoney } = useStockMoney();
  const places = useStockLocations();
  const etims = useEtimsActive(frame.packId === "ke");
  const profile = useQuery(businessProfileQuery);
  const accounts = useQuery(accountsQuery);
  const vatRegistered = !!(profile.data as { vatRegistered?: boolean } | undefined)?.vatRegistered;
  const vat = useMemo(() => stockVat(frame.packId, vatRegistered, frame.today), [frame.packId, vatRegistered, frame.today]);
  return (
    <ItemDialog
      initialName={initialName}
      locations={places.on && frame.offers("stockByLocation") ? places.active : null}
      defaultLocationId={places.preferred?.id ?? ""}
      etims={etims}
      etimsClass={etims && frame.packId === "ke"}
      vat={vat}
      accounts={accounts.data ?? []}
      money={money}
      readMoney={readMoney}
      today={frame.today}
      onSaved={onSaved}
      onClose={onClose}
    />
  );
}
