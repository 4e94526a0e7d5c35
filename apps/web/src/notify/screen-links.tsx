// Messages that send the reader to another screen ("Protect your books in Settings →
// Backups.") name it as a link to that screen, wherever the message is shown: a toast,
// an alert, a field's error, a dialog's description.
import type { MouseEvent, ReactNode } from "react";
import { openPage } from "./notify";

/** The screens a message may name, as it names them, and where each one is. */
export const NAMED_SCREENS: Readonly<Record<string, string>> = {
  "Settings → Backups": "/settings/backups",
  "Settings → Business": "/settings/business",
  "Settings → Features": "/settings/blocks",
  "Settings → Your other devices": "/settings/sync",
  "Settings → eTIMS invoices": "/settings/etims",
  "Accountant tools → Verify books": "/accountant/verify",
};

export type TextPart = string | { screen: string; to: string };

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const NAMES = new RegExp(`(${Object.keys(NAMED_SCREENS).map(escape).join("|")})`);

/** The text cut at each screen it names: plain runs and the named screens with their paths. */
export function screenParts(text: string): TextPart[] {
  return text
    .split(NAMES)
    .filter((part) => part !== "")
    .map((part) => (Object.hasOwn(NAMED_SCREENS, part) ? { screen: part, to: NAMED_SCREENS[part]! } : part));
}

function follow(event: MouseEvent<HTMLAnchorElement>, to: string) {
  // A click the browser would open elsewhere (a new tab, a new window) is its own.
  if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey || event.button !== 0) return;
  event.preventDefault();
  openPage(to);
}

/** A message with each screen it names as a link; anything but a string is shown as given. */
export function LinkedText({ children }: { children: ReactNode }): ReactNode {
  if (typeof children !== "string") return children;
  const parts = screenParts(children);
  if (parts.length === 1 && typeof parts[0] === "string") return children;
  return parts.map((part, index) =>
    typeof part === "string" ? (
      part
    ) : (
      <a key={index} href={part.to} className="font-medium underline underline-offset-2" onClick={(event) => follow(event, part.to)}>
        {part.screen}
      </a>
    ),
  );
}
