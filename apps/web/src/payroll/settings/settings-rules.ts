// The id of a new pay item of the book's own: made from its name, kept apart from the
// ids already listed (the built-ins' fixed words among them) so a new item never takes
// another's place.
export function newPayItemId(name: string, taken: ReadonlySet<string>): string {
  const base = `custom:${
    name
      .trim()
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, "_")
      .replace(/^_+|_+$/g, "") || "item"
  }`.slice(0, 200);
  let id = base;
  for (let n = 2; taken.has(id); n += 1) id = `${base}_${n}`;
  return id;
}
