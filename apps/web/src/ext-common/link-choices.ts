// The records a link names, read from the list of its target kind: the choices of a
// link input or of a setting, and the labels a linked value is shown by.
import { useQuery } from "@tanstack/react-query";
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
  const first = type?.fields.find((field) => field.type === "text" && typeof record.fields[field.key] === "string");
  return first ? text(record.fields[first.key]) : record.id;
}

function sourceOf(target: string, manifest: Manifest | undefined): LinkSource | null {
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

/** The choices of a link target; empty while they load or when the list is not offered. */
export function useLinkChoices(target: string, enabled = true): { choices: LinkChoice[]; loading: boolean } {
  const frame = useFrame();
  const extId = target.startsWith("x.") ? extOfType(target) : "";
  const manifest = useQuery({ ...manifestQuery(extId), enabled: enabled && extId !== "" && frame.offers("extManifest") });
  const source = sourceOf(target, manifest.data);
  const offered = enabled && source !== null && frame.offers(source.method);
  const rows = useQuery({
    queryKey: ["db", source?.method ?? "none", "links", target],
    queryFn: async () => rowsOf(await db[source!.method]!(...source!.args)),
    enabled: offered,
    meta: { inlineError: true },
  });
  const choices = source && rows.data ? source.choices(rows.data) : [];
  return { choices, loading: offered && rows.isPending };
}
