// Whether the book's eTIMS settings show: a Kenyan book, and inside the desktop only
// where the eTIMS agent answers for it; undefined while that is asked.
import { useQuery } from "@tanstack/react-query";
import { etimsActiveQuery } from "@/etims/client";
import { isDesktopHost } from "@/host/desktop";

export function etimsVisible(packId: string | null, desktop: boolean, active: boolean | undefined): boolean | undefined {
  if (packId !== "ke") return false;
  if (!desktop) return true;
  return active;
}

export function useEtimsVisible(packId: string | null): boolean | undefined {
  const desktop = isDesktopHost();
  const active = useQuery({ ...etimsActiveQuery, enabled: packId === "ke" && desktop, meta: { inlineError: true } });
  return etimsVisible(packId, desktop, active.data);
}
