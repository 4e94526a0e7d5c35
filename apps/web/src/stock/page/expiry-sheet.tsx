// Expiry and recalls: batches expired or running out within a window, with their
// values; where the batches of one number went; and writing off a batch.
import { useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { db } from "@/engine/client";
import { Button, Input, RetryAlert, Sheet, SheetContent, SheetTitle, Skeleton, ToggleGroup, type MoneyFormatter } from "@/kit";
import { SearchIcon } from "@/kit/icons";
import { formatQuantity } from "@/stock-common/stock-model";
import { PAGE_WORDS } from "@/stock-common/stock-words";
import { expiryQuery, type BatchRecall } from "../stock-reads";
import { BatchRows } from "./batch-list";
import type { StockBatch } from "./stock-rules";
import { engineSentence } from "@/notify/engine-sentence";

const WINDOWS = [30, 90, 180] as const;

export interface ExpirySheetProps {
  today: string;
  money: MoneyFormatter;
  day: (date: string) => string;
  locale: string;
  onWriteOff?: (batch: StockBatch) => void;
  onClose: () => void;
}

function Recall({ day, locale }: Pick<ExpirySheetProps, "day" | "locale">) {
  const [batchNo, setBatchNo] = useState("");
  const [asked, setAsked] = useState<string | null>(null);
  const recall = useQuery({
    queryKey: ["db", "stockBatchRecall", asked],
    queryFn: async () => (await db.stockBatchRecall({ batchNo: asked })) as BatchRecall,
    enabled: asked !== null,
    meta: { inlineError: true },
  });
  const search = (event?: FormEvent) => {
    event?.preventDefault();
    if (batchNo.trim()) setAsked(batchNo.trim());
  };
  return (
    <section className="flex flex-col gap-2" aria-label={PAGE_WORDS.recallLabel}>
      <form className="flex gap-2" onSubmit={search} role="search">
        <Input value={batchNo} maxLength={64} onChange={(event) => setBatchNo(event.target.value)} aria-label={PAGE_WORDS.recallLabel} placeholder={PAGE_WORDS.recallLabel} />
        <Button type="submit" variant="outline" size="icon" aria-label={PAGE_WORDS.recallSearch}>
          <SearchIcon className="size-4" />
        </Button>
      </form>
      {asked !== null &&
        (recall.isPending ? (
          <Skeleton className="h-12" />
        ) : recall.isError ? (
          <RetryAlert title={engineSentence(recall.error)} onRetry={() => void recall.refetch()} error={recall.error} />
        ) : (
          <div data-slot="recall" className="flex flex-col gap-1 text-sm">
            <p className="font-medium">{PAGE_WORDS.onShelf(formatQuantity(recall.data.onHand, locale))}</p>
            {recall.data.buyers.length === 0 ? (
              <p className="text-muted-foreground">{PAGE_WORDS.noSales}</p>
            ) : (
              <ul className="flex flex-col divide-y">
                {recall.data.buyers.map((buyer) => (
                  <li key={`${buyer.batchId}-${buyer.invoiceId}`} className="flex justify-between gap-3 py-1.5">
                    <span className="min-w-0">
                      <span className="block font-medium">{buyer.customerName}</span>
                      <span className="block text-muted-foreground">
                        {[buyer.invoiceNumber, day(buyer.date), buyer.itemName, buyer.phone, buyer.email].filter(Boolean).join(" · ")}
                      </span>
                    </span>
                    <span className="shrink-0 tabular-nums">{PAGE_WORDS.bought(formatQuantity(buyer.quantity, locale))}</span>
                  </li>
                ))}
              </ul>
            )}
          </div>
        ))}
    </section>
  );
}

export function ExpirySheet({ today, money, day, locale, onWriteOff, onClose }: ExpirySheetProps) {
  const [within, setWithin] = useState<number>(90);
  const report = useQuery(expiryQuery(today, within));
  return (
    <Sheet open onOpenChange={(open) => !open && onClose()}>
      <SheetContent className="w-full overflow-y-auto p-6 sm:max-w-lg">
        <SheetTitle className="pr-8">{PAGE_WORDS.expiry}</SheetTitle>
        <ToggleGroup
          variant="segmented"
          size="sm"
          aria-label={PAGE_WORDS.expiry}
          items={WINDOWS.map((days) => ({ value: String(days), label: PAGE_WORDS.withinDays(days) }))}
          value={[String(within)]}
          onValueChange={(value) => value[0] && setWithin(Number(value[0]))}
        />
        {report.isPending ? (
          <Skeleton className="h-24" />
        ) : report.isError ? (
          <RetryAlert title={engineSentence(report.error)} onRetry={() => void report.refetch()} error={report.error} />
        ) : (
          <div className="flex flex-col gap-4">
            <div className="grid grid-cols-2 gap-3 text-sm">
              <div>
                <div className="text-muted-foreground">{PAGE_WORDS.expired}</div>
                <div className="text-lg font-semibold tabular-nums">{money(report.data.expiredValue)}</div>
              </div>
              <div>
                <div className="text-muted-foreground">{PAGE_WORDS.nearExpiry}</div>
                <div className="text-lg font-semibold tabular-nums">{money(report.data.nearValue)}</div>
              </div>
            </div>
            {report.data.expired.length === 0 && report.data.near.length === 0 ? (
              <p className="text-sm text-muted-foreground">{PAGE_WORDS.nothingExpiring}</p>
            ) : (
              <>
                {report.data.expired.length > 0 && (
                  <section className="flex flex-col gap-1">
                    <h3 className="text-sm font-semibold">{PAGE_WORDS.expired}</h3>
                    <BatchRows batches={report.data.expired} money={money} day={day} locale={locale} onWriteOff={onWriteOff} label={PAGE_WORDS.expired} />
                  </section>
                )}
                {report.data.near.length > 0 && (
                  <section className="flex flex-col gap-1">
                    <h3 className="text-sm font-semibold">{PAGE_WORDS.nearExpiry}</h3>
                    <BatchRows batches={report.data.near} money={money} day={day} locale={locale} onWriteOff={onWriteOff} label={PAGE_WORDS.nearExpiry} />
                  </section>
                )}
              </>
            )}
          </div>
        )}
        <Recall day={day} locale={locale} />
      </SheetContent>
    </Sheet>
  );
}
