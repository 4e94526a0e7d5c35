// Class names of the kit: a screen's classes are merged over a component's own, so the
// later Tailwind utility wins instead of whichever the stylesheet happens to list last.
import { twMerge } from "tailwind-merge";

export type ClassValue = string | false | null | undefined | 0;

export function cn(...classes: ClassValue[]): string {
  return twMerge(classes.filter(Boolean).join(" "));
}
