// The line a screen shows while it waits on work the person started, such as a file
// being read: a spinner and the words, announced as a status so a screen reader
// hears that the page is busy, not frozen.
import type { ReactNode } from "react";
import { cn } from "../cn";
import { Spinner } from "./loading";

/** What a screen reading a user's file says while it reads, unless it has words of its own. */
export const READING_FILE = "Reading the file…";

export function BusyNote({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <p role="status" data-slot="busy-note" className={cn("flex items-center gap-2 text-sm text-muted-foreground", className)}>
      <Spinner decorative /> {children}
    </p>
  );
}
