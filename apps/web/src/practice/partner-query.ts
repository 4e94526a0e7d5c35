// The signed-in user's place in the partner programme, read once and shared by
// the console's header, the leads tab and the course tab.
import { queryOptions } from "@tanstack/react-query";
import { partnersApi } from "./partners-api";

export const partnerKey = (userId: string) => ["practice", "partner", userId] as const;

export const partnerQuery = (userId: string) =>
  queryOptions({
    queryKey: partnerKey(userId),
    queryFn: () => partnersApi.me(),
    // A failure reaches the shared error toast, as every partner call's does.
    retry: false,
  });
