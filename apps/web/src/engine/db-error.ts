// stand-in until its owner's module lands
export class DbError extends Error {
  readonly code?: string;

  constructor(message: string, code?: string) {
    super(message);
    this.name = "DbError";
    if (code !== undefined) this.code = code;
  }
}
