// How engine arguments and results cross the JSON boundaries of the page: bytes as
// lists of numbers, the strict text form the compiled modules ask for, and the
// page-side size check they run on their inputs; and arguments written already, which
// every transport sends as they stand.
import { joinBytes } from "./join-bytes";

const MAX_DEPTH = 64;
const MAX_VALUES = 500_000;
const MAX_TEXT_CHARS = 1_048_576;
const MAX_TOTAL_CHARS = 33_554_432;
const MAX_ITEMS = 100_000;
const MAX_BYTES = 33_554_432;
const MAX_KEYS = 1_000;

/** The counts a size check holds a value to; depth, texts and lists are bounded alike for every value. */
export interface SizeLimits {
  readonly maxKeys: number;
  readonly maxValues: number;
}

/** What comes from outside the book (typed text, files, other devices): the size check's limits in full. */
export const OUTSIDE_INPUT: SizeLimits = { maxKeys: MAX_KEYS, maxValues: MAX_VALUES };

/**
 * The engine's own replies, reshaped on their way to a compiled module: an object of them
 * holds a key per row of the book (a balance per account), so it is bounded as a list is,
 * and the module's readers refuse more rows than the engine allows.
 */
export const ENGINE_REPLY: SizeLimits = { maxKeys: MAX_ITEMS, maxValues: Number.POSITIVE_INFINITY };

/** Size-check answers; `NEEDS_STRICT` is or-ed in when the strict flag is on. */
export const SIZE_OK = 0;
export const SIZE_TOO_DEEP_OR_MANY = 1;
export const SIZE_TOO_MUCH_TEXT = 2;
export const SIZE_TOO_MANY_ITEMS = 3;
export const SIZE_TOO_MANY_KEYS = 4;
export const SIZE_NEEDS_STRICT = 8;

export function isBytes(value: unknown): value is Uint8Array | ArrayBuffer {
  return value instanceof Uint8Array || value instanceof ArrayBuffer;
}

export function asBytes(value: Uint8Array | ArrayBuffer): Uint8Array {
  return value instanceof Uint8Array ? value : new Uint8Array(value);
}

export function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null) return false;
  const proto: unknown = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function encodeValue(value: unknown): unknown {
  if (isBytes(value)) return Array.from(asBytes(value));
  if (Array.isArray(value)) return value.map(encodeValue);
  if (isPlainObject(value)) {
    const copy: Record<string, unknown> = {};
    for (const [key, member] of Object.entries(value)) copy[key] = encodeValue(member);
    return copy;
  }
  return value;
}

/** The arguments with every byte array, at any depth, written as a list of numbers. */
export function encodeDbArgs(args: unknown[]): unknown[] {
  return args.map(encodeValue);
}

function isByteList(list: unknown[]): list is number[] {
  return list.every((item) => Number.isInteger(item) && (item as number) >= 0 && (item as number) <= 255);
}

/**
 * The result with every list held under a member named `bytes`, at any depth,
 * turned into bytes. A list that is not made of bytes stays a list rather than
 * being wrapped into wrong values.
 */
export function decodeDbResult(value: unknown): unknown {
  // A result without bytes (nearly all of them) comes back as the same value, with
  // nothing copied: a list of thousands of rows is walked, not rebuilt. Where bytes
  // are found, only the lists and objects holding them are copied.
  if (typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) {
    let copy: unknown[] | null = null;
    for (let index = 0; index < value.length; index++) {
      const member: unknown = value[index];
      if (typeof member !== "object" || member === null) continue;
      const decoded = decodeDbResult(member);
      if (decoded !== member) {
        copy ??= value.slice();
        copy[index] = decoded;
      }
    }
    return copy ?? value;
  }
  if (!isPlainObject(value)) return value;
  let copy: Record<string, unknown> | null = null;
  for (const key in value) {
    if (!Object.hasOwn(value, key)) continue;
    const member = value[key];
    if (typeof member !== "object" || member === null) continue;
    const decoded =
      key === "bytes" && Array.isArray(member) && isByteList(member)
        ? Uint8Array.from(member)
        : decodeDbResult(member);
    if (decoded !== member) {
      copy ??= { ...value };
      copy[key] = decoded;
    }
  }
  return copy ?? value;
}

function isSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdfff;
}

function hasSurrogate(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (isSurrogate(text.charCodeAt(i))) return true;
  return false;
}

/** The text with every unpaired surrogate half replaced by U+FFFD. */
export function wellFormed(text: string): string {
  if (!hasSurrogate(text)) return text;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out += text[i]! + text[i + 1]!;
        i++;
        continue;
      }
      out += "\ufffd";
    } else if (unit >= 0xdc00 && unit <= 0xdfff) {
      out += "\ufffd";
    } else {
      out += text[i]!;
    }
  }
  return out;
}

function needsStrictNumber(value: number): boolean {
  return !Number.isSafeInteger(value) || Object.is(value, -0);
}

/** NUL, "f", then the number's IEEE 754 bit pattern in lower-case hex without leading zeros. */
export function strictNumberText(value: number): string {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, value);
  return "\u0000f" + view.getBigUint64(0).toString(16);
}

function isListLike(value: unknown, strict: boolean): boolean {
  return Array.isArray(value) || (strict && (value instanceof Set || isBytes(value)));
}

function strictValue(value: unknown, ancestors: Set<object>): unknown {
  if (typeof value === "number") return needsStrictNumber(value) ? strictNumberText(value) : value;
  if (typeof value === "string") {
    const text = wellFormed(value);
    return text.startsWith("\u0000") ? "\u0000" + text : text;
  }
  if (typeof value !== "object" || value === null) return value;
  if (isBytes(value)) return Array.from(asBytes(value));
  if (ancestors.has(value)) throw new TypeError("Converting circular structure to JSON");
  ancestors.add(value);
  try {
    if (Array.isArray(value) || value instanceof Set) {
      return Array.from(value as Iterable<unknown>, (item) => {
        const written = strictValue(item, ancestors);
        return written === undefined || typeof written === "function" ? null : written;
      });
    }
    const out: Record<string, unknown> = {};
    const put = (key: string, member: unknown) => {
      const written = strictValue(member, ancestors);
      if (written !== undefined && typeof written !== "function" && typeof written !== "symbol") {
        out[wellFormed(key)] = written;
      }
    };
    if (value instanceof Map) {
      for (const [key, member] of value) {
        if (typeof key !== "string") throw new Error("Expected string map keys");
        put(key, member);
      }
      return out;
    }
    const json = (value as { toJSON?: unknown }).toJSON;
    if (typeof json === "function") return strictValue(json.call(value), ancestors);
    for (const [key, member] of Object.entries(value)) put(key, member);
    return out;
  } finally {
    ancestors.delete(value);
  }
}

/**
 * The JSON text of a value for a compiled module. Strict off: plain JSON ("null"
 * when the value has none). Strict on: numbers the engine cannot hold exactly,
 * NUL-led texts, ill-formed texts, maps, sets and bytes are written in their
 * strict forms. Records on: a top-level list may not hold a list.
 */
export function strictJsonText(value: unknown, flags: { strict: boolean; records: boolean }): string {
  if (flags.records && isListLike(value, flags.strict)) {
    for (const item of value as Iterable<unknown>) {
      if (isListLike(item, flags.strict)) throw new Error("Expected records");
    }
  }
  if (!flags.strict) return JSON.stringify(value) ?? "null";
  const written = strictValue(value, new Set());
  // Object keys were already made well-formed; JSON.stringify escapes NUL itself.
  return JSON.stringify(written) ?? "null";
}

interface SizeWalk {
  values: number;
  chars: number;
  strictNeeded: boolean;
  readonly strict: boolean;
  readonly limits: SizeLimits;
}

function checkText(text: string, walk: SizeWalk): number {
  walk.chars += text.length;
  if (walk.strict && (text.startsWith("\u0000") || hasSurrogate(text))) walk.strictNeeded = true;
  return text.length > MAX_TEXT_CHARS || walk.chars > MAX_TOTAL_CHARS ? SIZE_TOO_MUCH_TEXT : SIZE_OK;
}

function checkValue(value: unknown, depth: number, walk: SizeWalk): number {
  walk.values += 1;
  if (depth > MAX_DEPTH || walk.values > walk.limits.maxValues) return SIZE_TOO_DEEP_OR_MANY;
  if (typeof value === "string") return checkText(value, walk);
  if (typeof value === "number") {
    if (walk.strict && needsStrictNumber(value)) walk.strictNeeded = true;
    return SIZE_OK;
  }
  if (typeof value !== "object" || value === null) return SIZE_OK;
  if (isBytes(value)) {
    if (walk.strict) walk.strictNeeded = true;
    const length = value.byteLength;
    walk.chars += length;
    if (length > MAX_BYTES) return SIZE_TOO_MANY_ITEMS;
    return walk.chars > MAX_TOTAL_CHARS ? SIZE_TOO_MUCH_TEXT : SIZE_OK;
  }
  if (value instanceof Map || value instanceof Set) {
    if (walk.strict) walk.strictNeeded = true;
    if (value.size > MAX_ITEMS) return SIZE_TOO_MANY_ITEMS;
    if (value instanceof Set) return checkItems(value, depth, walk);
    for (const [key, member] of value) {
      const problem = checkValue(key, depth + 1, walk) || checkValue(member, depth + 1, walk);
      if (problem) return problem;
    }
    return SIZE_OK;
  }
  if (Array.isArray(value)) {
    if (value.length > MAX_ITEMS) return SIZE_TOO_MANY_ITEMS;
    return checkItems(value, depth, walk);
  }
  const keys = Object.keys(value);
  if (keys.length > walk.limits.maxKeys) return SIZE_TOO_MANY_KEYS;
  for (const key of keys) {
    const problem =
      checkValue(key, depth + 1, walk) ||
      checkValue((value as Record<string, unknown>)[key], depth + 1, walk);
    if (problem) return problem;
  }
  return SIZE_OK;
}

function checkItems(items: Iterable<unknown>, depth: number, walk: SizeWalk): number {
  for (const item of items) {
    const problem = checkValue(item, depth + 1, walk);
    if (problem) return problem;
  }
  return SIZE_OK;
}

/**
 * 0 when the value is within every input limit, else the first problem met
 * walking it depth-first (1 depth or count, 2 text, 3 items or bytes, 4 keys);
 * with `strict`, 8 is or-ed in when the value needs the strict text form.
 */
export function sizeCheck(value: unknown, strict: boolean, limits: SizeLimits = OUTSIDE_INPUT): number {
  const walk: SizeWalk = { values: 0, chars: 0, strictNeeded: false, strict, limits };
  const problem = checkValue(value, 0, walk);
  return problem | (walk.strictNeeded ? SIZE_NEEDS_STRICT : 0);
}

/**
 * A call's arguments already written as their JSON text (UTF-8 bytes), given in place
 * of the list: every transport sends the bytes as they stand, so a request of a hundred
 * thousand lines written off the page costs the page nothing to pass on. `items` is how
 * many items its list of records holds, as the page's own reports count them.
 */
export class WrittenArgs {
  constructor(
    readonly bytes: Uint8Array<ArrayBuffer>,
    readonly items: number,
  ) {}
}

/** The written arguments a call was given in place of its list, or null. */
export function writtenArgsOf(args: readonly unknown[]): WrittenArgs | null {
  return args.length === 1 && args[0] instanceof WrittenArgs ? args[0] : null;
}

const utf8 = new TextEncoder();

// `{...fields, "name":`: an object's text up to the value of its last member.
function openingText(fields: Record<string, unknown>, name: string): string {
  const opening = JSON.stringify(encodeValue(fields)).slice(0, -1);
  return `${opening}${opening === "{" ? "" : ","}${JSON.stringify(name)}:`;
}

/**
 * The arguments' text of a call of one argument, the object of `fields` and the member
 * `name` whose value `written` is JSON text already: the bytes of
 * `[{...fields, [name]: value}]` without reading the value.
 */
export function oneObjectArgText(fields: Record<string, unknown>, name: string, written: Uint8Array): Uint8Array<ArrayBuffer> {
  return joinBytes([utf8.encode(`[${openingText(fields, name)}`), written, utf8.encode("}]")]);
}

/** A request's JSON body `{...fields, args}` of written arguments: their bytes as they stand, the members around them added. */
export function writtenBody(fields: Record<string, unknown>, written: WrittenArgs): Uint8Array<ArrayBuffer> {
  return joinBytes([utf8.encode(openingText(fields, "args")), written.bytes, utf8.encode("}")]);
}

/** A request's JSON body `{...fields, args}`, the arguments encoded as `encodeDbArgs` does unless written already. */
export function requestBody(fields: Record<string, unknown>, args: unknown[]): string | Uint8Array<ArrayBuffer> {
  const written = writtenArgsOf(args);
  return written ? writtenBody(fields, written) : JSON.stringify({ ...fields, args: encodeDbArgs(args) });
}
