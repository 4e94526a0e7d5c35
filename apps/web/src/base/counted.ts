// A count with its noun, as every text says it: "1 link", "3 links", "1,200 items".
export function counted(count: number, one: string, many: string): string {
  return `${count.toLocaleString("en")} ${count === 1 ? one : many}`;
}
