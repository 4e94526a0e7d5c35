// The one error type that leaves the engine client: a sentence for the user and
// an upper-case code, plus whether a write may have happened despite the failure.

export interface DbErrorOptions {
  /** The request may have reached the books although no answer came back. */
  unknownOutcome?: boolean;
  cause?: unknown;
}

export class DbError extends Error {
  readonly code?: string;
  readonly unknownOutcome: boolean;

  constructor(message: string, code?: string, options?: DbErrorOptions) {
    super(message, options?.cause === undefined ? undefined : { cause: options.cause });
    this.name = "DbError";
    if (code !== undefined) this.code = code;
    this.unknownOutcome = options?.unknownOutcome === true;
  }
}

export function isDbError(value: unknown): value is DbError {
  return value instanceof DbError;
}

function textMember(value: unknown, key: string): string | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const member = (value as Record<string, unknown>)[key];
  return typeof member === "string" ? member : undefined;
}

/**
 * A failure as a DbError: a DbError passes through; anything carrying a text
 * `message` (an engine `{message, code}` payload or an Error) keeps its message
 * and its text code; anything else gets the fallback.
 */
export function toDbError(
  error: unknown,
  fallback: { message: string; code: string },
): DbError {
  if (error instanceof DbError) return error;
  const message = textMember(error, "message");
  if (message !== undefined && message !== "") {
    return new DbError(message, textMember(error, "code"), { cause: error });
  }
  return new DbError(fallback.message, fallback.code, { cause: error });
}
