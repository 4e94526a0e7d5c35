// "Add a stock item" opened from outside the stock page (accepting a supplier's KRA
// invoice): the same form, with what it offers read here rather than handed down.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { accountsQuery, businessProfileQuery } from "@/books/book-reads";
import { useEtimsActive } from "@/etims/client";
import { fieldMoney, localeForPack, makeMoney } from "@/kit";
import { useFrame } from "@/page/frame-context";
import { ItemDialog } from "./item-dialog";
import type { MoneyReader, StockItem } from "./item-rules";
import { stockVat } from "./tax-classes";
import { useStockLocations } from "./use-stock-locations";

export function NewItemDialog({ initialName, onSaved, onClose }: { initialName: string; onSaved: (item: StockItem) => void; onClose: () => void }) {
  const frame = useFrame();
  const locale = localeForPack(frame.packId);
  const currency = frame.status?.company?.currency ?? null;
  const money = useMemo(() => makeMoney(currency, locale), [currency, locale]);
  const readMoney = useMemo<MoneyReader>(() => {
    const codec = fieldMoney(currency, locale);
    return (text) => (text.trim() ? (codec.parse(text) ?? undefined) : null);
  }, [currency, locale]);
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
