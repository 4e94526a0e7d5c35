// Reading a service's JSON answer defensively: a member of the wrong shape reads
// as empty, so each reader picks the members it knows without checks of its own
// and an odd answer never throws halfway through.
export type Json = Record<string, unknown>;

/** The value when it is a plain object, else an empty one. */
export const record = (value: unknown): Json =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Json) : {};

/** The value when it is an array, else an empty one. */
export const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

/** The strings of an array, anything else left out. */
export const texts = (value: unknown): string[] => list(value).filter((item): item is string => typeof item === "string");
