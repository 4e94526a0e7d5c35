// A count with its noun, as the lists and dialogs say it: "1 link", "3 links".
export function counted(count: number, one: string, many: string): string {
  return `${count} ${count === 1 ? one : many}`;
}
