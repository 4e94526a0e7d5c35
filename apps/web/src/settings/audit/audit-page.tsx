// The audit log: the book's events newest first under the book's day, filtered by
// person and dates, 50 at a time, with an export of the same filters.
import { useMemo, useState } from "react";
import { useInfiniteQuery, useQuery } from "@tanstack/react-query";
import { useBookClock } from "@/page/book-today";
import { db } from "@/engine/client";
import { modulesQuery } from "@/page/frame-context";
import { useFrame } from "@/page/frame-context";
import {
  Button,
  DateRangePicker,
  EmptyState,
  ExportMenu,
  initialExportRange,
  localeForPack,
  makeMoney,
  RetryAlert,
  Select,
  Skeleton,
  SPAN_MESSAGE,
  Tip,
} from "@/kit";
import { settingsArea } from "../areas";
import { SettingsFrame } from "../frame/settings-frame";
import { useBookAccess } from "@/page/book-access";
import { AuditDayList } from "./audit-rows-view";
import { auditExportDocument, readExportRows } from "./export";
import { auditQuery, chosenRange, personChoices, readAuditReply, withinRange, type AuditQuery, type DateFilter, type DetailContext } from "@/page/audit/rows";

const PAGE_ROWS = 50;
const PEOPLE_ROWS = 500;
const EVERYONE = "";
const NO_ACCESS = "You need access to reports to see the audit log.";
const DESCRIPTION = "Who changed what in these books, and when.";

async function readAudit(query: AuditQuery) {
  return readAuditReply(await db.auditLog!(query));
}

function moduleNames(list: unknown): Map<string, string> {
  const names = new Map<string, string>();
  if (!Array.isArray(list)) return names;
  for (const row of list as { id?: unknown; name?: unknown }[]) {
    if (typeof row.id === "string") names.set(row.id, typeof row.name === "string" ? row.name : row.id);
  }
  return names;
}

function AuditLog({ canExport }: { canExport: boolean }) {
  const frame = useFrame();
  const company = frame.status?.company ?? null;
  const locale = localeForPack(frame.packId);
  const money = useMemo(() => makeMoney(company?.currency ?? null, locale), [company?.currency, locale]);
  const modules = useQuery(modulesQuery);
  const clock = useBookClock();
  const ctx: DetailContext = useMemo(
    () => ({ money, locale, moduleNames: moduleNames(modules.data), clock }),
    [money, locale, modules.data, clock],
  );

  const [person, setPerson] = useState<string>(EVERYONE);
  const [dates, setDates] = useState<DateFilter>({ from: null, to: null });
  const actorId = person === EVERYONE ? null : person;
  const range = chosenRange(dates);
  const filtered = actorId !== null || range !== null;

  const people = useQuery({
    queryKey: ["db", "auditLog", "people"],
    queryFn: () => readAudit({ limit: PEOPLE_ROWS }),
    meta: { inlineError: true },
  });
  const choices = useMemo(() => personChoices(people.data?.rows ?? []), [people.data]);
  const personLabel = choices.find((choice) => choice.value === actorId)?.label ?? null;

  const log = useInfiniteQuery({
    queryKey: ["db", "auditLog", "page", actorId, range?.from ?? null, range?.to ?? null],
    queryFn: ({ pageParam }) => readAudit(auditQuery(PAGE_ROWS, dates, actorId, pageParam)),
    initialPageParam: undefined as string | undefined,
    getNextPageParam: (last) => last.nextCursor ?? undefined,
  });
  const rows = useMemo(
    () => (log.data?.pages ?? []).flatMap((page) => page.rows).filter((row) => withinRange(row, range, clock)),
    [log.data, range, clock],
  );

  const buildExport = async () => {
    const span = range ?? initialExportRange(undefined, frame.today);
    const all = await readExportRows(readAudit, span, actorId, clock);
    return auditExportDocument(all, span, personLabel, ctx);
  };

  // Without dates the file still covers one dated window, the last 12 months.
  const exportMenu = range ? (
    <ExportMenu build={buildExport} />
  ) : (
    <Tip content={SPAN_MESSAGE}>
      <span className="inline-flex">
        <ExportMenu build={buildExport} />
      </span>
    </Tip>
  );

  const filters = (
    <div className="flex flex-wrap items-center gap-2" data-slot="audit-filters">
      <Select
        aria-label="Person"
        className="w-48"
        items={[{ value: EVERYONE, label: "Everyone" }, ...choices]}
        value={person}
        onValueChange={setPerson}
      />
      <DateRangePicker
        aria-label="Dates"
        className="w-auto min-w-48"
        placeholder="Any date"
        value={dates}
        max={frame.today}
        onValueChange={setDates}
      />
      {filtered && (
        <Button
          variant="ghost"
          size="sm"
          onClick={() => {
            setPerson(EVERYONE);
            setDates({ from: null, to: null });
          }}
        >
          Clear filters
        </Button>
      )}
    </div>
  );

  let body;
  if (log.isPending) {
    body = (
      <div className="flex flex-col gap-2" aria-busy="true">
        <Skeleton className="h-14" />
        <Skeleton className="h-14" />
        <Skeleton className="h-14" />
      </div>
    );
  } else if (log.isError) {
    body = (
      <RetryAlert title="The audit log could not be read." onRetry={() => void log.refetch()} error={log.error} />
    );
  } else if (rows.length === 0 && !log.hasNextPage) {
    body = <EmptyState bordered title={filtered ? "Nothing matches these filters" : "Nothing recorded yet"} />;
  } else {
    body = (
      <>
        <AuditDayList rows={rows} ctx={ctx} />
        {log.hasNextPage && (
          <Button variant="outline" className="self-center" disabled={log.isFetchingNextPage} onClick={() => void log.fetchNextPage()}>
            Show more
          </Button>
        )}
      </>
    );
  }

  return (
    <SettingsFrame
        title={settingsArea("audit").title}
        description={DESCRIPTION}
        actions={canExport ? exportMenu : undefined}
      >
        {filters}
        {body}
    </SettingsFrame>
  );
}

export function AuditPage() {
  const frame = useFrame();
  const access = useBookAccess(frame.isCloud);
  const title = settingsArea("audit").title;
  if (access.failed) {
    return (
      <SettingsFrame title={title} description={DESCRIPTION}>
        <RetryAlert
          title="Your access to these books could not be checked."
          description="Check your connection and try again."
          onRetry={access.retry}
          error={access.error}
        />
      </SettingsFrame>
    );
  }
  if (access.loading) {
    return (
      <SettingsFrame title={title} description={DESCRIPTION}>
        <Skeleton className="h-40" />
      </SettingsFrame>
    );
  }
  if (!access.grants.has("reports.view") || !frame.offers("auditLog")) {
    return (
      <SettingsFrame title={title} description={DESCRIPTION}>
        <EmptyState bordered title={NO_ACCESS} />
      </SettingsFrame>
    );
  }
  return <AuditLog canExport={access.grants.has("settings.edit") && frame.offers("recordExport")} />;
}
