// Who is looking at the developer settings of the open book: whether it is a
// cloud book, the user's role and grants there (from the book's ticket), and
// the device-local "For developers" switch of this business.
import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { activeBusiness, type BusinessRecord } from "@/device/businesses";
import { readLocal, removeLocal, scopedKey, writeLocal } from "@/device/storage";
import { cloudTicket, ticketClaims } from "@/engine/hosts/cloud-tickets";

const SWITCH_KEY = "tavoro.developers";

export interface DeveloperAccess {
  business: BusinessRecord;
  /** The cloud book and its server; null for a device book. */
  cloud: { bookId: string; serverUrl: string } | null;
  loading: boolean;
  isOwner: boolean;
  userId: string | null;
  grants: ReadonlySet<string>;
}

export function cloudOf(business: BusinessRecord): DeveloperAccess["cloud"] {
  const { bookId, serverUrl } = business;
  return business.mode === "cloud" && bookId && serverUrl ? { bookId, serverUrl } : null;
}

export function useDeveloperAccess(): DeveloperAccess {
  const business = activeBusiness();
  const cloud = cloudOf(business);
  const claims = useQuery({
    queryKey: ["developers", "access", cloud?.bookId ?? null],
    queryFn: async () => ticketClaims(await cloudTicket(cloud!.bookId, false)),
    enabled: cloud !== null,
    staleTime: 60_000,
  });
  const role = claims.data?.role;
  const sub = claims.data?.sub;
  return {
    business,
    cloud,
    loading: cloud !== null && claims.isPending,
    isOwner: role === "owner",
    userId: typeof sub === "string" ? sub : null,
    grants: new Set(claims.data?.perms ?? []),
  };
}

export function useDeveloperSwitch(businessId: string): [boolean, (on: boolean) => void] {
  const key = scopedKey(SWITCH_KEY, businessId);
  const [on, setOn] = useState(() => readLocal(key) === "on");
  const change = (next: boolean) => {
    if (next) writeLocal(key, "on");
    else removeLocal(key);
    setOn(next);
  };
  return [on, change];
}
