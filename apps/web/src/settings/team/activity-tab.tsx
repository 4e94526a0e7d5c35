// Activity: what happened on the team, newest first, and its download.
import { useInfiniteQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useBookToday } from "@/page/book-today";
import { toast } from "@/notify/notify";
import { saveFile } from "@/files/save";
import { ResponsiveDialog } from "@/kit/overlays/dialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "@/kit/overlays/menu";
import { DateRangePicker, type DateRange } from "@/kit/pickers/date-picker";
import { Badge } from "@/kit/ui/badge";
import { Button } from "@/kit/ui/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/kit/ui/card";
import { cloudApi } from "@/online/cloud-api";
import { dateTime, deviceLabel } from "@/signin/devices";
import { guarded, isStepUpCancelled } from "@/signin/step-up";
import { teamKey } from "./team-data";
import {
  ALL_OF_THE_YEAR,
  EXPORT_ERRORS,
  actionText,
  activityTarget,
  cloudMessage,
  downloadEarliest,
  downloadPresets,
  downloadSpan,
} from "./team-rules";
import { LoadFailed } from "./load-failed";

interface Entry {
  _id: string;
  action: string;
  target: string | null;
  actorName: string;
  actorEmail: string;
  ip: string;
  ua: string;
  at: number;
}

function readEntry(raw: unknown): Entry {
  const r = (typeof raw === "object" && raw !== null ? raw : {}) as Record<string, unknown>;
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  const action = text(r.action);
  return {
    _id: text(r._id),
    action,
    target: activityTarget(action, r.target),
    actorName: text(r.actorName),
    actorEmail: text(r.actorEmail),
    ip: text(r.ip),
    ua: text(r.ua),
    at: typeof r.at === "number" ? r.at : Date.parse(text(r.at)) || 0,
  };
}

const bySupport = (entry: Entry) => entry.action === "support.ticket" || /tavoro support/i.test(entry.actorName);

type Format = "csv" | "pdf";

function DownloadDialog({ bookId, format, onClose }: { bookId: string; format: Format; onClose: () => void }) {
  // The book's day, not this device's UTC one: in Nairobi just after midnight they differ.
  const today = useBookToday();
  const [dates, setDates] = useState<DateRange>({ from: null, to: null });
  const [busy, setBusy] = useState(false);
  const download = async () => {
    setBusy(true);
    try {
      const file = await guarded(() => cloudApi.exportActivity(bookId, { format, ...downloadSpan(dates, today) }));
      if (await saveFile(file.blob, `team-activity-${today}.${format}`, format)) toast.success("Activity downloaded");
      onClose();
    } catch (error) {
      if (!isStepUpCancelled(error)) toast.error(cloudMessage(error, EXPORT_ERRORS));
    } finally {
      setBusy(false);
    }
  };
  return (
    <ResponsiveDialog
      open
      onOpenChange={(open) => !open && onClose()}
      title={format === "csv" ? "Spreadsheet (CSV)" : "PDF"}
      footer={
        <Button disabled={busy} onClick={() => void download()}>
          Download
        </Button>
      }
    >
      <div className="grid gap-1.5">
        <p className="text-sm font-medium" aria-hidden="true">
          Dates to download
        </p>
        <DateRangePicker
          aria-label="Dates to download"
          placeholder={ALL_OF_THE_YEAR}
          presets={downloadPresets(today)}
          min={downloadEarliest(today)}
          max={today}
          value={dates}
          onValueChange={setDates}
          footer={
            dates.from ? (
              <Button size="sm" variant="ghost" onClick={() => setDates({ from: null, to: null })}>
                {ALL_OF_THE_YEAR}
              </Button>
            ) : undefined
          }
        />
      </div>
    </ResponsiveDialog>
  );
}

export function ActivityTab({ bookId }: { bookId: string }) {
  const [format, setFormat] = useState<Format | null>(null);
  const query = useInfiniteQuery({
    queryKey: [...teamKey(bookId), "activity"],
    queryFn: ({ pageParam }) => cloudApi.activity(bookId, pageParam),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (page) => page.nextCursor,
    meta: { inlineError: true },
    retry: false,
  });
  const entries = (query.data?.pages ?? []).flatMap((page) => page.items.map(readEntry));

  return (
    <Card>
      <CardHeader className="flex flex-row items-start justify-between gap-3">
        <div className="grid gap-1.5">
          <CardTitle>Activity</CardTitle>
          <CardDescription>Kept for one year.</CardDescription>
        </div>
        <DropdownMenu>
          <DropdownMenuTrigger>
            <Button variant="outline">
              Download
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent aria-label="Download">
            <DropdownMenuItem onSelect={() => setFormat("csv")}>Spreadsheet (CSV)</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => setFormat("pdf")}>PDF</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </CardHeader>
      <CardContent className="grid gap-3">
        {query.error && (
          <LoadFailed error={query.error} onRetry={() => void query.refetch()} />
        )}
        <ul className="divide-y">
          {entries.map((entry) => (
            <li key={entry._id} className={bySupport(entry) ? "bg-warning/10 py-3" : "py-3"}>
              <p className="flex flex-wrap items-center gap-2 text-sm font-medium">
                {actionText(entry.action)}
                {entry.target ? ` · ${entry.target}` : ""}
                {bySupport(entry) && <Badge variant="warning">Tavoro support</Badge>}
              </p>
              <p className="text-xs text-muted-foreground">
                {entry.actorName} {entry.actorEmail} · {entry.ip} ·{" "}
                <span title={entry.ua}>{deviceLabel(entry.ua, "Other device")}</span> · {dateTime(entry.at)}
              </p>
            </li>
          ))}
        </ul>
        {query.hasNextPage && (
          <Button variant="outline" onClick={() => void query.fetchNextPage()} disabled={query.isFetchingNextPage}>
            Show more
          </Button>
        )}
      </CardContent>
      {format && <DownloadDialog bookId={bookId} format={format} onClose={() => setFormat(null)} />}
    </Card>
  );
}
