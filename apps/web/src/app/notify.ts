// stand-in until its owner's module lands
export function reportError(
  _error: unknown,
  _context: { source: string; operation?: string; retry?: () => void },
): void {}

export const toast = {
  info(_text: string, _opts?: unknown): string {
    return "";
  },
  success(_text: string, _opts?: unknown): string {
    return "";
  },
  error(_text: string, _opts?: unknown): string {
    return "";
  },
  dismiss(_id: string): void {},
};
