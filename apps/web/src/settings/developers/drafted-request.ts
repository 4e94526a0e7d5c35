// A request drafted by a developer's tool (spec.json), read back to the Owner
// as plain sentences before it is confirmed. Anything that is not such a
// request is refused whole.
export const NOT_A_REQUEST = "This isn't a request from a developer's tool.";

type Json = Record<string, unknown>;

export interface RequestSpec {
  goal: string;
  actors: { role: string; slot?: string; does: string[] }[];
  records: { name: string; keyFacts: string[] }[];
  rules: { text: string; param?: string }[];
  outputs: { doc?: string; account?: string; report?: string }[];
  examples: {
    id?: string;
    given: { actor?: string; record?: string; params: Json; decision?: string };
    expect: { state?: string; documents: Record<string, number>; amount?: number; notifications?: number };
  }[];
  outOfScope: { text: string; bans: string[] }[];
}

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);
const optText = (value: unknown) => value === undefined || typeof value === "string";
const texts = (value: unknown) => value === undefined || (Array.isArray(value) && value.every((item) => typeof item === "string"));

function listOf<T>(value: unknown, read: (item: Json) => T | null): T[] | null {
  if (value === undefined) return [];
  if (!Array.isArray(value)) return null;
  const out: T[] = [];
  for (const item of value) {
    const read1 = isObject(item) ? read(item) : null;
    if (read1 === null) return null;
    out.push(read1);
  }
  return out;
}

function readExample(item: Json): RequestSpec["examples"][number] | null {
  const given = item.given === undefined ? {} : item.given;
  const expect = item.expect === undefined ? {} : item.expect;
  if (!isObject(given) || !isObject(expect) || !optText(item.id)) return null;
  if (!optText(given.actor) || !optText(given.record) || !optText(given.decision)) return null;
  if (given.params !== undefined && !isObject(given.params)) return null;
  if (!optText(expect.state) || (expect.amount !== undefined && typeof expect.amount !== "number")) return null;
  const notes = expect.notifications;
  if (notes !== undefined && !(Number.isInteger(notes) && (notes as number) >= 0)) return null;
  const documents = expect.documents ?? {};
  if (!isObject(documents) || !Object.values(documents).every((n) => Number.isInteger(n) && (n as number) >= 0)) return null;
  return {
    ...(typeof item.id === "string" ? { id: item.id } : {}),
    given: { ...(given as RequestSpec["examples"][number]["given"]), params: (given.params as Json | undefined) ?? {} },
    expect: { ...(expect as RequestSpec["examples"][number]["expect"]), documents: documents as Record<string, number> },
  };
}

/** The specification as pasted (itself, or under `confirm.spec`), to be sent unchanged; undefined when not JSON. */
export function pastedSpec(text: string): unknown {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return undefined;
  }
  return isObject(value) && isObject(value.confirm) && value.goal === undefined ? value.confirm.spec : value;
}

/** The pasted text as a request: the specification itself or `{confirm: {spec}}`; null when it is neither. */
export function parseRequest(text: string): RequestSpec | null {
  const value = pastedSpec(text);
  if (!isObject(value) || typeof value.goal !== "string" || value.goal.trim() === "") return null;
  const actors = listOf(value.actors, (a) =>
    typeof a.role === "string" && optText(a.slot) && texts(a.does) ? { role: a.role, ...(typeof a.slot === "string" ? { slot: a.slot } : {}), does: (a.does as string[] | undefined) ?? [] } : null,
  );
  const records = listOf(value.records, (r) =>
    typeof r.name === "string" && texts(r.keyFacts) ? { name: r.name, keyFacts: (r.keyFacts as string[] | undefined) ?? [] } : null,
  );
  const rules = listOf(value.rules, (r) => (typeof r.text === "string" && optText(r.param) ? (r as RequestSpec["rules"][number]) : null));
  const outputs = listOf(value.outputs, (o) => (optText(o.doc) && optText(o.account) && optText(o.report) ? (o as RequestSpec["outputs"][number]) : null));
  const examples = listOf(value.examples, readExample);
  const outOfScope = listOf(value.outOfScope, (o) =>
    typeof o.text === "string" && texts(o.bans) ? { text: o.text, bans: (o.bans as string[] | undefined) ?? [] } : null,
  );
  if (!actors || !records || !rules || !outputs || !examples || !outOfScope) return null;
  return { goal: value.goal, actors, records, rules, outputs, examples, outOfScope };
}

/** "stock.reorder_level" → "reorder level"; "shop.DeliveryNote" stays "DeliveryNote", as the developer wrote it. */
export function inWords(name: string): string {
  const last = name.split(".").at(-1) ?? name;
  return last.replace(/_/g, " ");
}

const show = (value: unknown): string => (typeof value === "string" ? value : JSON.stringify(value));

function documentsText(documents: Record<string, number>): string {
  return Object.entries(documents)
    .map(([kind, count]) => (count === 0 ? `no ${kind}` : count === 1 ? `a ${kind}` : `${count} ${kind}s`))
    .join(" and ");
}

function exampleSentence(example: RequestSpec["examples"][number], n: number): string {
  const fields = Object.keys(example.given.params)
    .sort()
    .map((name) => `${inWords(name)} ${show(example.given.params[name])}`);
  let text = `For example (${n}): ${fields.length > 0 ? fields.join(", ") : "an entry"}`;
  const decision = example.given.decision;
  if (decision) text += `, then ${/^approv/i.test(decision) ? "it is approved" : "it is turned down"}`;
  if (example.expect.state) text += `. It ends ${example.expect.state}`;
  const documents = documentsText(example.expect.documents);
  if (documents) text += `, with ${documents}`;
  return `${text}.`;
}

/** The request in plain sentences, in the order the Owner reads them. */
export function requestSentences(spec: RequestSpec): string[] {
  const params = spec.examples[0]?.given.params ?? {};
  const fill = (text: string) =>
    text.replace(/\{param\.([^{}]+)\}/g, (_, name: string) => (Object.hasOwn(params, name) ? show(params[name]) : inWords(name)));
  return [
    spec.goal,
    ...spec.records.map((r) => `Keeps a list of ${inWords(r.name)} with: ${r.keyFacts.map(inWords).join(", ")}.`),
    ...spec.rules.map((rule) => fill(rule.text)),
    ...spec.outputs.flatMap((o) => [...(o.report ? [`Shows the report: ${o.report}.`] : []), ...(o.doc ? [`Makes a ${o.doc}.`] : [])]),
    ...spec.examples.map((example, index) => exampleSentence(example, index + 1)),
    ...spec.outOfScope.map((o) => `Leaves out: ${o.text}.`),
  ];
}
