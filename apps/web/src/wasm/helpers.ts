// stand-in until its owner's module lands
export function loadHelpers(): Promise<void> {
  return Promise.resolve();
}

export function helperRequest<T = unknown>(name: string, _args: unknown[]): T {
  throw new Error(`The book helpers are not loaded (${name}).`);
}
