// The list screen of one extension record type (`/x/$type`): its records newest first,
// fifty at a time up to a hundred, a drawer per record, and the form to add or edit one.
import { useQuery } from "@tanstack/react-query";
import { useParams } from "@tanstack/react-router";
import { useState, type ReactNode } from "react";
import { DbError } from "@/base/db-error";
import { holdsPermission, useExtCaller } from "@/ext-common/access";
import { extOfType, findType, type Manifest, type RecordType } from "@/ext-common/manifest";
import { extListQuery, manifestQuery, recordsQuery } from "@/ext-common/reads";
import type { ExtSummary, XrPage, XrRecord } from "@/ext-common/summary";
import { EXT_TEXTS } from "@/ext-common/words";
import { useLinkLabels } from "@/ext-common/link-choices";
import { Alert, AlertDescription, Button, createGridColumnHelper, currencyInfo, DataGrid, EmptyState, ExportDialog, localeForPack, RetryAlert, Skeleton, useDataGrid, useOnline } from "@/kit";
import { db } from "@/engine/client";
import { useBookClock } from "@/page/book-today";
import { useFrame } from "@/page/frame-context";
import { moduleOn } from "@/page/gate";
import { PageHeader } from "@/page/page-header";
import { isNumericField, listColumns, numericSortKey, PAGE_MAX, PAGE_STEP, stageName } from "./list-rules";
import { allRecords, listDocument } from "./list-export";
import { RecordDrawer } from "./record-drawer";
import { RecordForm } from "./record-form";
import { displayValue, EMPTY, type DisplayContext } from "./value-display";

const moduleRefusal = (error: unknown) => error instanceof DbError && (error.code ?? "").startsWith("MODULE_");
const notFound = (error: unknown) => error instanceof DbError && error.code === "NOT_FOUND";

function Shell({ title, actions, children }: { title: string; actions?: ReactNode; children: ReactNode }) {
  return (
    <section className="mx-auto flex max-w-5xl flex-col gap-4" data-slot="ext-list">
      <PageHeader title={title} actions={actions} />
      {children}
    </section>
  );
}

function Rows({ summary, manifest, type }: { summary: ExtSummary; manifest: Manifest; type: RecordType }) {
  const frame = useFrame();
  const online = useOnline();
  const caller = useExtCaller();
  const [limit, setLimit] = useState(PAGE_STEP);
  const [opened, setOpened] = useState<string | null>(null);
  const [form, setForm] = useState<{ record?: XrRecord } | null>(null);
  const page = useQuery(recordsQuery(type.type, limit));
  const currency = currencyInfo(frame.status?.company?.currency);
  const linkTargets = type.fields.filter((field) => field.type === "link" && field.to).map((field) => field.to!);
  const linkLabel = useLinkLabels(linkTargets);
  const display: DisplayContext = { symbol: currency.symbol, locale: localeForPack(frame.packId), linkLabel };
  const holds = (permission: string) => holdsPermission(caller, summary.roles, permission);
  const canWrite = summary.enabled && !summary.uninstalled && moduleOn(frame.gate, "extensions") && online && frame.offers("xrCreate");
  const canAdd = canWrite && holds(type.permissions.edit);
  const one = type.label.one.toLowerCase();
  const rows = page.data?.rows ?? [];
  const clock = useBookClock();
  const exportDef = (manifest.exports ?? []).find((each) => each.record === type.type);
  const canExport = exportDef !== undefined && frame.offers("recordExport") && holds(type.permissions.view);
  const buildExport = async (range: { from: string; to: string }) => {
    const records = await allRecords(type.type, async (query) => (await db.xrList(query)) as XrPage);
    return listDocument(manifest, type, exportDef!, records, range, { ...display, bookDay: clock.day });
  };

  // Rebuilt each render: the cells read the link labels as they arrive, and a page holds at most a hundred rows.
  const column = createGridColumnHelper<XrRecord>();
  const columns = listColumns(manifest, type).map((each) => {
      if (each.id === "number") return column.accessor((record) => record.number ?? "", { id: "number", header: each.label, cell: (info) => info.getValue() || EMPTY });
      if (each.id === "state")
        return column.accessor((record) => (record.state ? stageName(record.state) : ""), { id: "state", header: each.label, cell: (info) => info.getValue() || EMPTY });
      const field = "field" in each ? each.field : undefined;
      const numeric = isNumericField(field);
      return column.accessor((record) => (numeric ? numericSortKey(record.fields[each.id]) : displayValue(field!, record.fields[each.id], display)), {
        id: each.id,
        header: each.label,
        meta: numeric ? { align: "right" as const } : undefined,
        cell: (info) => displayValue(field!, info.row.original.fields[each.id], display),
      });
  });
  const table = useDataGrid({ data: rows, columns, getRowId: (record) => record.id });
  const record = rows.find((each) => each.id === opened);

  return (
    <Shell
      title={type.label.many}
      actions={
        <>
          {canExport && <ExportDialog what={type.label.many.toLowerCase()} build={buildExport} today={frame.today} />}
          {canAdd && <Button onClick={() => setForm({})}>Add {one}</Button>}
        </>
      }
    >
      {summary.uninstalled ? (
        <Alert variant="warning">
          <AlertDescription>{summary.name} was removed. Entries stay readable.</AlertDescription>
        </Alert>
      ) : (
        !summary.enabled && (
          <Alert variant="warning">
            <AlertDescription>{summary.name} is paused. Entries stay readable.</AlertDescription>
          </Alert>
        )
      )}
      {page.isError ? (
        <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void page.refetch()} error={page.error} />
      ) : (
        <DataGrid
          table={table}
          label={type.label.many}
          height={600}
          search={false}
          viewOptions={false}
          loading={page.isPending}
          onRowActivate={(row) => setOpened(row.original.id)}
          empty={<EmptyState title={`No ${type.label.many.toLowerCase()} yet`} description={canAdd ? `Add the first ${one}.` : undefined} />}
          footer={
            page.data?.nextCursor && (
              <Button variant="outline" className="self-center" disabled={limit >= PAGE_MAX || page.isFetching} onClick={() => setLimit(Math.min(limit + PAGE_STEP, PAGE_MAX))}>
                Load more
              </Button>
            )
          }
        />
      )}
      {record && !form && (
        <RecordDrawer
          manifest={manifest}
          type={type}
          record={record}
          canWrite={canWrite}
          holds={holds}
          display={display}
          onEdit={() => setForm({ record })}
          onClose={() => setOpened(null)}
        />
      )}
      {form && <RecordForm manifest={manifest} type={type} record={form.record} symbol={currency.symbol} onClose={() => setForm(null)} />}
    </Shell>
  );
}

export function ExtListScreen() {
  const { type: typeName = "" } = useParams({ strict: false }) as { type?: string };
  const frame = useFrame();
  const extId = extOfType(typeName);
  const manifestOffered = frame.offers("extManifest");
  const list = useQuery({ ...extListQuery, enabled: frame.offers("extList") });
  const summary = list.data?.find((each) => each.id === extId);
  const manifest = useQuery({ ...manifestQuery(extId), enabled: manifestOffered && summary !== undefined });
  const type = manifest.data ? findType(manifest.data, typeName) : undefined;

  const off = (frame.modulesReady && !moduleOn(frame.gate, "extensions")) || moduleRefusal(list.error) || moduleRefusal(manifest.error);
  if (off) return <Shell title="Records"><EmptyState bordered title={EXT_TEXTS.moduleOff} /></Shell>;
  const missing = !manifestOffered || !frame.offers("extList") || (list.isSuccess && !summary) || notFound(manifest.error) || (manifest.isSuccess && !type);
  if (missing) return <Shell title="Records"><EmptyState bordered title="This list isn't in these books" /></Shell>;
  if (list.isError || manifest.isError)
    return (
      <Shell title="Records">
        <RetryAlert title={EXT_TEXTS.loadError} onRetry={() => void (list.isError ? list.refetch() : manifest.refetch())} error={list.error ?? manifest.error} />
      </Shell>
    );
  if (!summary || !manifest.data || !type) return <Shell title="Records"><Skeleton className="h-64 w-full" /></Shell>;
  return <Rows key={typeName} summary={summary} manifest={manifest.data} type={type} />;
}
