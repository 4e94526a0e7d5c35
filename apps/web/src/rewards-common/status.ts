// Whether the rewards programme is open: asked of the web service without a
// referrer, kept for half an hour, tried once more after a failure. The
// settings list offers Rewards only while it is open; its rewards pages leave
// only once it is known to be closed.
import { queryOptions, useQuery } from "@tanstack/react-query";
import { webService, type WebService } from "@/online/web-service";

export const REWARDS_STATUS_KEY = ["rewards-status"] as const;
const STATUS_TIMEOUT_MS = 10_000;
const STATUS_CACHE_MS = 30 * 60_000;

/** `open` of the status reply; anything but a boolean `true` counts as closed. */
export async function fetchRewardsOpen(service: WebService = webService): Promise<boolean> {
  const reply = await service.requestJson<unknown>("/api/rewards/status", {
    method: "GET",
    referrerPolicy: "no-referrer",
    timeoutMs: STATUS_TIMEOUT_MS,
  });
  return typeof reply === "object" && reply !== null && (reply as { open?: unknown }).open === true;
}

export const rewardsStatusQuery = queryOptions({
  queryKey: REWARDS_STATUS_KEY,
  queryFn: () => fetchRewardsOpen(),
  staleTime: STATUS_CACHE_MS,
  gcTime: STATUS_CACHE_MS,
  retry: 1,
  refetchOnWindowFocus: false,
  meta: { inlineError: true },
});

/** True or false once the service answered; undefined while unknown (loading, failed). */
export function useRewardsOpen(enabled = true): boolean | undefined {
  return useQuery({ ...rewardsStatusQuery, enabled }).data;
}
