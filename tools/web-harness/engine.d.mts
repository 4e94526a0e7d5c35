// The types of what the interface's own tests take from the engine harness.

/** The engine's command-line tool: $TAVORO_CALL, else the most recently built one. */
export function findEngineBinary(): string;
