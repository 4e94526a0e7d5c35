// The electronic journal: the receipts this device signed in a window of days,
// searched and paged as the agent pages them, and saved whole as a CSV file.
import { useInfiniteQuery } from "@tanstack/react-query";
import { useState } from "react";
import type { EtimsJournalPage, EtimsJournalRow } from "@/etims/agent-records";
import { etimsAgent } from "@/etims/client";
import { LOCAL_ETIMS_KEY } from "@/etims/etims-services";
import { saveFile } from "@/files/save";
import { Button, DatePicker, Input, ResponsiveDialog, Skeleton } from "@/kit";
import { toast } from "@/notify/notify";
import { failureText } from "./device-parts";
import { daysBefore, deliveryLabel, journalCsv, journalQuery, kenyaToday, receiptWhen, reportAmount } from "./report-rules";

const PAGE = 100;
const EXPORT_PAGE = 500;
const SEARCH_MAX = 100;

async function everyRow(from: string, to: string, search: string): Promise<EtimsJournalRow[]> {
  const rows: EtimsJournalRow[] = [];
  let before: number | null = null;
  for (;;) {
    const page: EtimsJournalPage = await etimsAgent.journal(journalQuery(from, to, search, EXPORT_PAGE, before));
    rows.push(...page.rows);
    if (page.next === null) return rows;
    before = page.next;
  }
}

function JournalRow({ row }: { row: EtimsJournalRow }) {
  const credit = row.kind === "credit_note";
  return (
    <li className="flex flex-col gap-0.5 border-b py-2 text-sm last:border-b-0" data-slot="etims-journal-row">
      <div className="flex flex-wrap justify-between gap-2">
        <span className="font-medium tabular-nums">{`${row.curRcptNo} · ${row.cuInvoiceNumber}`}</span>
        <span className="tabular-nums">{`${credit ? "−" : ""}${reportAmount(row.amountCents)}`}</span>
      </div>
      <div className="flex flex-wrap justify-between gap-2 text-muted-foreground">
        <span>{`${receiptWhen(row.receiptDateTime)} · ${credit ? "Credit note" : "Sale"}`}</span>
        <span>{deliveryLabel(row.delivery)}</span>
      </div>
      {row.items.length > 0 && <p className="text-muted-foreground break-words">{row.items.join(", ")}</p>}
    </li>
  );
}

export function JournalDialog({ onClose }: { onClose: () => void }) {
  const [today] = useState(() => kenyaToday(Date.now()));
  const [from, setFrom] = useState(() => daysBefore(today, 30));
  const [to, setTo] = useState(today);
  const [search, setSearch] = useState("");
  const [exporting, setExporting] = useState(false);
  const pages = useInfiniteQuery({
    queryKey: [...LOCAL_ETIMS_KEY, "journal", from, to, search.trim()],
    queryFn: ({ pageParam }) => etimsAgent.journal(journalQuery(from, to, search, PAGE, pageParam)),
    initialPageParam: null as number | null,
    getNextPageParam: (last) => last.next,
    meta: { inlineError: true },
  });
  const rows = pages.data?.pages.flatMap((page) => page.rows) ?? [];
  const save = async () => {
    setExporting(true);
    try {
      const csv = journalCsv(await everyRow(from, to, search));
      await saveFile(new Blob([csv], { type: "text/csv" }), `etims-journal-${from}-${to}.csv`, "csv");
    } catch (error) {
      toast.error(failureText(error));
    } finally {
      setExporting(false);
    }
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title="Electronic journal"
      desktopClassName="sm:max-w-2xl"
      footer={
        <Button variant="outline" disabled={exporting || rows.length === 0} onClick={() => void save()}>
          {exporting ? "Exporting…" : "Export CSV"}
        </Button>
      }
    >
      <div className="flex flex-col gap-3" data-slot="etims-journal">
        <Input type="search" aria-label="Search receipts" placeholder="Receipt, CU number or item" maxLength={SEARCH_MAX} value={search} onChange={(event) => setSearch(event.target.value)} />
        <div className="flex flex-wrap gap-3">
          <div className="flex flex-col gap-1 text-sm">
            <label htmlFor="etims-journal-from">From</label>
            <DatePicker id="etims-journal-from" value={from} max={to} onValueChange={(next) => next && next <= to && setFrom(next)} />
          </div>
          <div className="flex flex-col gap-1 text-sm">
            <label htmlFor="etims-journal-to">To</label>
            <DatePicker id="etims-journal-to" value={to} min={from} max={today} onValueChange={(next) => next && next >= from && next <= today && setTo(next)} />
          </div>
        </div>
        {pages.isPending ? (
          <Skeleton className="h-24 w-full" />
        ) : pages.error ? (
          <p className="text-sm text-destructive">{failureText(pages.error)}</p>
        ) : rows.length === 0 ? (
          <p className="text-sm text-muted-foreground">No signed receipts match.</p>
        ) : (
          <ul className="flex flex-col">
            {rows.map((row) => (
              <JournalRow key={`${row.ref}-${row.curRcptNo}`} row={row} />
            ))}
          </ul>
        )}
        {pages.hasNextPage && (
          <Button variant="outline" className="w-fit" disabled={pages.isFetchingNextPage} onClick={() => void pages.fetchNextPage()}>
            Show more
          </Button>
        )}
      </div>
    </ResponsiveDialog>
  );
}
