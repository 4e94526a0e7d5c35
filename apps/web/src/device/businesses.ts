// stand-in until its owner's module lands
export interface BusinessRecord {
  id: string;
  mode: "device" | "cloud";
  bookId?: string;
  serverUrl?: string;
}

export function currentBusinessId(): string {
  throw new Error("The businesses on this device are not available yet.");
}

/** The record of the business this window opens (the engine host is chosen from it). */
export function activeBusiness(): BusinessRecord {
  throw new Error("The businesses on this device are not available yet.");
}
