// stand-in until its owner's module lands
// Error reporting and toasts of the interface.

type ToastOptions = Record<string, unknown>;

export function reportError(
  _error: unknown,
  _context: { source: string; operation?: string; retry?: () => void },
): void {}

export const toast = {
  info(_text: string, _opts?: ToastOptions): void {},
  success(_text: string, _opts?: ToastOptions): void {},
  error(_text: string, _opts?: ToastOptions): void {},
  dismiss(_id: string): void {},
};
