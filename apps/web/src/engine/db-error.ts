// stand-in until its owner's module lands
// The interface's one error type for engine and host failures.
export class DbError extends Error {
  readonly code?: string;

  constructor(message: string, code?: string) {
    super(message);
    this.name = "DbError";
    this.code = code;
  }
}
