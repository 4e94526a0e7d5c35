// Whether the book's eTIMS settings show: a Kenyan book, and inside the desktop only
// where this computer's eTIMS status is enabled for it (not set up yet counts, so
// it can be set up); undefined while that is asked.
import { isDesktopHost } from "@/host/desktop";
import { isVisible, useBookEtimsStatus } from "./etims-services";

export function etimsVisible(packId: string | null, desktop: boolean, enabled: boolean | undefined): boolean | undefined {
  if (packId !== "ke") return false;
  if (!desktop) return true;
  return enabled;
}

export function useEtimsVisible(packId: string | null): boolean | undefined {
  const desktop = isDesktopHost();
  const status = useBookEtimsStatus(packId === "ke" && desktop);
  return etimsVisible(packId, desktop, status.data === undefined ? undefined : isVisible(status.data));
}
