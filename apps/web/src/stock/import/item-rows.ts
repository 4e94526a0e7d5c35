// The rules of an item file: which row holds the column names, what each column
// holds, and how each row below becomes an item to import or a problem to show.
// Nothing here talks to the engine; the dialog sends what these rules made.
import { rateLabel } from "@/books/record/vat";
import { IMPORT_WORDS as W } from "@/stock-common/stock-words";

export type ItemRole = "ignore" | "sku" | "itemName" | "unit" | "cost" | "price" | "taxRate" | "quantity";
export type ItemTaxClass = "standard" | "reduced" | "zero_rated" | "exempt";

/** The roles a column can take, "Ignore" first, then in the order header cells try them. */
export const ITEM_ROLES: readonly ItemRole[] = ["ignore", "sku", "itemName", "unit", "cost", "price", "taxRate", "quantity"];

export const ITEM_ROLE_LABELS: Readonly<Record<ItemRole, string>> = {
  ignore: "Ignore",
  sku: "Code or barcode",
  itemName: "Item name",
  unit: "Unit",
  cost: "Cost each",
  price: "Selling price",
  taxRate: "VAT %",
  quantity: "Quantity on hand",
};

const HEADER_WORDS: Readonly<Record<Exclude<ItemRole, "ignore">, readonly string[]>> = {
  sku: ["sku", "barcode", "bar code", "code", "item code", "plu"],
  itemName: ["name", "item", "product", "description", "particulars"],
  unit: ["unit", "uom", "measure"],
  cost: ["cost", "buying", "purchase price", "bp"],
  price: ["price", "selling", "retail", "sp"],
  taxRate: ["vat", "tax"],
  quantity: ["qty", "quantity", "stock", "on hand", "balance", "count"],
};

const HEADER_ROWS = 15;
export const MAX_NAME = 200;
export const MAX_SKU = 64;
const MAX_QUANTITY = 1_000_000_000;

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const WORD_PATTERNS = Object.fromEntries(
  Object.entries(HEADER_WORDS).map(([role, words]) => [role, words.map((word) => new RegExp(`(^|[^\\p{L}\\p{N}])${escape(word)}($|[^\\p{L}\\p{N}])`, "iu"))]),
) as Record<Exclude<ItemRole, "ignore">, RegExp[]>;

function cellHas(cell: string, role: Exclude<ItemRole, "ignore">): boolean {
  const text = cell.trim();
  return text !== "" && WORD_PATTERNS[role].some((pattern) => pattern.test(text));
}

/** The first of the first rows with a cell that names the items; the first row when none does. */
export function guessHeaderRow(rows: readonly (readonly string[])[]): number {
  const found = rows.slice(0, HEADER_ROWS).findIndex((row) => row.some((cell) => cellHas(cell, "itemName")));
  return found < 0 ? 0 : found;
}

/** A role per column from the header cells: each cell takes the first role it names, each role its first cell. */
export function guessRoles(header: readonly string[], columns: number): ItemRole[] {
  const roles: ItemRole[] = Array.from({ length: columns }, () => "ignore");
  const taken = new Set<ItemRole>();
  for (let column = 0; column < columns; column += 1) {
    const cell = header[column] ?? "";
    const role = ITEM_ROLES.find((candidate) => candidate !== "ignore" && !taken.has(candidate) && cellHas(cell, candidate));
    if (role) {
      roles[column] = role;
      taken.add(role);
    }
  }
  return roles;
}

export type ItemColumns = Partial<Record<Exclude<ItemRole, "ignore">, number>> & { itemName: number };

export type ColumnsAnswer = { ok: true; columns: ItemColumns } | { ok: false; message: string };

/** The roles as columns, or the first thing wrong with them. */
export function columnsFromRoles(roles: readonly ItemRole[]): ColumnsAnswer {
  const at: Partial<Record<ItemRole, number>> = {};
  for (const [column, role] of roles.entries()) {
    if (role === "ignore") continue;
    if (at[role] !== undefined) return { ok: false, message: W.onlyOneColumn(ITEM_ROLE_LABELS[role]) };
    at[role] = column;
  }
  if (at.itemName === undefined) return { ok: false, message: W.chooseNameColumn };
  return { ok: true, columns: { ...at, itemName: at.itemName } as ItemColumns };
}

/** The VAT of the book as the rows are checked against it; standard 0 means not registered. */
export interface BookVat {
  standardBps: number;
  reducedBps: number | null;
}

export type VatReading = { ok: true; rateBps: number; taxClass: ItemTaxClass | null } | { ok: false; message: string };

const EXEMPT_WORDS = new Set(["e", "ex", "exempt", "exempted", "nil", "none", "n/a", "na"]);
const ZERO_WORDS = new Set(["z", "zero", "zero rated", "zero-rated", "zerorated"]);
const RATE_NUMBER = /^(\d+(\.\d*)?|\.\d+)$/;

/** A VAT cell read against the book's rates. */
export function readVat(cell: string, vat: BookVat): VatReading {
  const typed = cell.trim();
  const text = typed.replace("%", "").trim();
  if (text === "") return { ok: true, rateBps: vat.standardBps, taxClass: null };
  const word = text.toLowerCase().replace(/\s+/g, " ");
  if (EXEMPT_WORDS.has(word) || /^-+$/.test(word)) return { ok: true, rateBps: 0, taxClass: "exempt" };
  if (ZERO_WORDS.has(word)) return { ok: true, rateBps: 0, taxClass: "zero_rated" };
  const number = text.replace(",", ".");
  if (!RATE_NUMBER.test(number)) return { ok: false, message: W.vatNotRate(typed) };
  let rate = Number(number);
  if (rate > 0 && rate < 1) rate *= 100;
  if (!Number.isFinite(rate) || rate > 100) return { ok: false, message: W.vatNotRate(typed) };
  // A fraction times 100 carries float dust (0.16 → 16.000000000000004): round it off first.
  const rateBps = Math.floor(Number((rate * 100).toFixed(6)) + 0.5);
  if (rateBps === 0) return { ok: true, rateBps: 0, taxClass: "zero_rated" };
  if (vat.standardBps === 0) return { ok: true, rateBps, taxClass: null };
  if (rateBps === vat.standardBps) return { ok: true, rateBps, taxClass: "standard" };
  if (vat.reducedBps && rateBps === vat.reducedBps) return { ok: true, rateBps, taxClass: "reduced" };
  const rates = [vat.standardBps, vat.reducedBps ?? 0].filter((bps) => bps > 0).map(rateLabel);
  return { ok: false, message: W.vatNotCharged(typed, rates) };
}

const AMOUNT_RUN = /\d[\d\s,.'\u2019]*/;

/** A cost or price cell as minor units of a currency with `exponent` decimals; null when none reads. */
export function readAmount(cell: string, exponent: number): number | null {
  const run = AMOUNT_RUN.exec(cell)?.[0];
  if (!run) return null;
  let text = run.replace(/[\s'\u2019]/g, "").replace(/[.,]+$/, "");
  text = text.replace(/,(?=\d{3}(?!\d))/g, "").replace(",", ".");
  if (!/^\d+(\.\d+)?$/.test(text)) return null;
  const value = Number(text);
  if (!Number.isFinite(value) || value < 0) return null;
  const minor = Math.round(value * 10 ** exponent);
  return Number.isSafeInteger(minor) ? minor : null;
}

export type QuantityReading = { ok: true; quantity: number } | { ok: false; message: string };

/** A quantity cell: thousands commas dropped, at most three decimals kept. */
export function readItemQuantity(cell: string): QuantityReading {
  const typed = cell.trim();
  const text = typed.replace(/,/g, "").replace(/\s+/g, "");
  if (text === "") return { ok: true, quantity: 0 };
  if (!/^-?(\d+(\.\d*)?|\.\d+)$/.test(text)) return { ok: false, message: W.quantityNotNumber(typed) };
  const value = Number(text);
  // The engine takes no quantity below zero and refuses the whole file for one: the row says so instead.
  if (value < 0) return { ok: false, message: W.quantityBelowZero(typed) };
  if (value > MAX_QUANTITY) return { ok: false, message: W.quantityTooLarge(typed) };
  return { ok: true, quantity: Math.round(value * 1000) / 1000 };
}

/** A row ready to import. */
export interface ItemRow {
  row: number;
  name: string;
  sku: string | null;
  unit: string | null;
  cost: number | null;
  price: number | null;
  taxRateBps: number;
  taxClass: ItemTaxClass | null;
  openingQuantity: number;
}

export interface RowProblem {
  row: number;
  message: string;
}

export interface CheckSettings {
  columns: ItemColumns;
  vat: BookVat;
  exponent: number;
  /** How the file writes its selling prices. */
  fileIncludesVat: boolean;
  /** How the book keeps item prices (a shop's include VAT). */
  bookIncludesVat: boolean;
}

export interface CheckedRows {
  items: ItemRow[];
  problems: RowProblem[];
  /** Prices were turned from VAT-inclusive into VAT-exclusive. */
  pricesWithoutVat: boolean;
}

function cleanUnit(text: string): string | null {
  const unit = text.trim().toUpperCase();
  return /^[A-Z0-9]{1,5}$/.test(unit) ? unit : null;
}

/** Every row after the header, in file order, as an item or a problem. */
export function checkRows(rows: readonly (readonly string[])[], headerRow: number, settings: CheckSettings): CheckedRows {
  const { columns, vat, exponent } = settings;
  const convert = vat.standardBps > 0 && settings.fileIncludesVat !== settings.bookIncludesVat;
  const items: ItemRow[] = [];
  const problems: RowProblem[] = [];
  const cell = (row: readonly string[], role: keyof ItemColumns) => {
    const column = columns[role];
    return column === undefined ? "" : (row[column] ?? "");
  };
  for (let at = headerRow + 1; at < rows.length; at += 1) {
    const row = rows[at] ?? [];
    const number = at + 1;
    const problem = (message: string) => problems.push({ row: number, message });
    const name = cell(row, "itemName").trim();
    if (name === "") {
      if (row.some((value) => value.trim() !== "")) problem(W.noName);
      continue;
    }
    if (name.length > MAX_NAME) {
      problem(W.nameTooLong);
      continue;
    }
    const sku = cell(row, "sku").trim();
    if (sku.length > MAX_SKU) {
      problem(W.skuTooLong);
      continue;
    }
    const quantity = readItemQuantity(cell(row, "quantity"));
    if (!quantity.ok) {
      problem(quantity.message);
      continue;
    }
    const rate = readVat(cell(row, "taxRate"), vat);
    if (!rate.ok) {
      problem(rate.message);
      continue;
    }
    let price = readAmount(cell(row, "price"), exponent);
    let taxClass = rate.taxClass;
    if (convert && price !== null) {
      price = settings.fileIncludesVat
        ? Math.round((price * 10000) / (10000 + rate.rateBps))
        : Math.round((price * (10000 + rate.rateBps)) / 10000);
      if (rate.rateBps > 0 && taxClass === null) taxClass = "standard";
    }
    items.push({
      row: number,
      name,
      sku: sku === "" ? null : sku,
      unit: cleanUnit(cell(row, "unit")),
      cost: readAmount(cell(row, "cost"), exponent),
      price,
      taxRateBps: rate.rateBps,
      taxClass,
      openingQuantity: quantity.quantity,
    });
  }
  return { items, problems, pricesWithoutVat: convert && settings.fileIncludesVat };
}

export const itemKey = (name: string) => name.trim().toLowerCase();

/** The rows whose names the book already holds, and the rest. */
export function splitExisting(items: readonly ItemRow[], existingNames: readonly string[]): { fresh: ItemRow[]; existing: ItemRow[] } {
  const known = new Set(existingNames.map(itemKey));
  const fresh: ItemRow[] = [];
  const existing: ItemRow[] = [];
  for (const item of items) (known.has(itemKey(item.name)) ? existing : fresh).push(item);
  return { fresh, existing };
}

/** The argument of `importStockItems` for the new rows. */
export function importInput(items: readonly ItemRow[], date: string, etims: boolean) {
  return {
    date,
    etims,
    items: items.map((item) => ({
      row: item.row,
      name: item.name,
      ...(item.sku !== null ? { sku: item.sku } : {}),
      ...(item.unit !== null ? { unit: item.unit } : {}),
      ...(item.cost !== null ? { cost: item.cost } : {}),
      ...(item.price !== null ? { price: item.price } : {}),
      ...(item.taxClass !== null ? { taxClass: item.taxClass } : {}),
      openingQuantity: item.openingQuantity,
      trackQuantity: true,
    })),
  };
}
