// The records a link names, read from the list of its target kind: the choices of a
// link input or of a setting, and the labels a linked value is shown by.
import { useQueries, useQuery } from "@tanstack/react-query";
import { db } from "@/engine/client";
import { useFrame } from "@/page/frame-context";
import { extOfType, findType, type Manifest } from "./manifest";
import { manifestQuery } from "./reads";
import type { XrRecord } from "./summary";

export interface LinkChoice {
  id: string;
  label: string;
}

type Row = Record<string, unknown>;

interface LinkSource {
  method: string;
  args: unknown[];
  choices: (rows: Row[]) => LinkChoice[];
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function named(rows: Row[]): LinkChoice[] {
  return rows.map((row) => {
    const data = (row.data ?? {}) as Row;
    return { id: text(row.id), label: text(row.name) || text(data.name) || text(data.fullName) || text(row.code) || text(row.id) };
  });
}

/** An extension record's label: its number, else its first text field. */
export function xrRecordLabel(record: XrRecord, manifest: Manifest | undefined): string {
  if (record.number) return record.number;
  const type = manifest ? findType(manifest, record.type) : undefined;
  const keys = type ? type.fields.filter((field) => field.type === "text").map((field) => field.key) : Object.keys(record.fields ?? {});
  const first = keys.find((key) => typeof record.fields[key] === "string" && !String(record.fields[key]).startsWith("•••"));
  return first ? text(record.fields[first]) : record.id;
}

export function linkSource(target: string, manifest: Manifest | undefined): LinkSource | null {
  if (target === "contacts.customer" || target === "contacts.supplier")
    return { method: "listContacts", args: [{ kind: target.slice("contacts.".length) }], choices: named };
  if (target === "stock.item") return { method: "stockItems", args: [{}], choices: named };
  if (target === "hr.employee") return { method: "employees", args: [], choices: named };
  if (target === "money.account") return { method: "listAccounts", args: [], choices: named };
  if (target === "location") return { method: "stockLocations", args: [], choices: named };
  if (target === "sales.invoice")
    return {
      method: "listInvoices",
      args: [{}],
      choices: (rows) => rows.map((row) => ({ id: text(row.id), label: `${text(row.number)} · ${text(row.customerName)}` })),
    };
  if (target === "purchases.bill")
    return { method: "listBills", args: [], choices: (rows) => rows.map((row) => ({ id: text(row.id), label: text(row.number) || text(row.id) })) };
  if (target.startsWith("dimension.")) {
    const kind = target.slice("dimension.".length);
    return {
      method: "listDimensions",
      args: [{}],
      choices: (rows) => named(rows.filter((row) => row.kind === kind && row.archived !== true)),
    };
  }
  if (target.startsWith("x."))
    return {
      method: "xrList",
      args: [{ type: target, limit: 100 }],
      choices: (rows) => rows.map((row) => ({ id: text(row.id), label: xrRecordLabel(row as unknown as XrRecord, manifest) })),
    };
  return null;
}

function rowsOf(reply: unknown): Row[] {
  if (Array.isArray(reply)) return reply as Row[];
  const rows = (reply as { rows?: unknown } | null)?.rows;
  return Array.isArray(rows) ? (rows as Row[]) : [];
}

function rowsQuery(target: string, source: LinkSource | null, enabled: boolean) {
  return {
    queryKey: ["db", source?.method ?? "none", "links", target],
    queryFn: async () => rowsOf(await db[source!.method]!(...source!.args)),
    enabled: enabled && source !== null,
    meta: { inlineError: true },
  };
}

/** The choices of a link target; empty while they load or when the list is not offered. */
export function useLinkChoices(target: string, enabled = true): { choices: LinkChoice[]; loading: boolean } {
  const frame = useFrame();
  const extId = target.startsWith("x.") ? extOfType(target) : "";
  const manifest = useQuery({ ...manifestQuery(extId), enabled: enabled && extId !== "" && frame.offers("extManifest") });
  const source = linkSource(target, manifest.data);
  const offered = enabled && source !== null && frame.offers(source.method);
  const rows = useQuery(rowsQuery(target, source, offered));
  const choices = source && rows.data ? source.choices(rows.data) : [];
  return { choices, loading: offered && rows.isPending };
}

/** The labels of linked records of several targets, by target and id, as far as they are read. */
export function useLinkLabels(targets: readonly string[]): (target: string, id: string) => string | undefined {
  const frame = useFrame();
  const unique = [...new Set(targets)];
  const sources = unique.map((target) => linkSource(target, undefined));
  const results = useQueries({ queries: unique.map((target, at) => rowsQuery(target, sources[at]!, sources[at] !== null && frame.offers(sources[at]!.method))) });
  const labels = new Map<string, string>();
  unique.forEach((target, at) => {
    const rows = results[at]?.data;
    if (rows) for (const choice of sources[at]!.choices(rows)) labels.set(`${target}\u0000${choice.id}`, choice.label);
  });
  return (target, id) => labels.get(`${target}\u0000${id}`);
}
