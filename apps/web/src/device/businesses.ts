// stand-in until its owner's module lands
// The business this window opens.
export function currentBusinessId(): string {
  return "standinbooks0001";
}
