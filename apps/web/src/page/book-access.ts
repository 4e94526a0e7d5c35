// What the signed-in user may do in the open book: a device book's owner holds every
// grant; a cloud book's grants come from the access record its ticket carries.
import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { activeBusiness } from "@/device/businesses";
import { cloudAccessQuery } from "@/engine/hosts/cloud-book";
import { ALL_GRANTS } from "./gate";

const OWNER_ROLE = "owner";

export interface BookAccess {
  grants: ReadonlySet<string>;
  /** The cloud access record is still loading. */
  loading: boolean;
  isOwner: boolean;
  /** The signed-in user's id in a cloud book, as the engine knows the member; null otherwise. */
  userId: string | null;
  /** The cloud access record could not be read. */
  failed: boolean;
  /** Why it could not, when it could not. */
  error: unknown;
  retry: () => void;
}

/** The cloud access record of a cloud book; a device book's owner holds every grant. */
export function useBookAccess(isCloud: boolean): BookAccess {
  const access = useQuery({
    ...cloudAccessQuery(activeBusiness()),
    enabled: isCloud,
    meta: { inlineError: true },
  });
  const data = access.data;
  const grants = useMemo<ReadonlySet<string>>(() => (isCloud ? new Set(data?.grants ?? []) : ALL_GRANTS), [isCloud, data]);
  const retry = access.refetch;
  return useMemo(
    () =>
      isCloud
        ? {
            grants,
            loading: access.isPending,
            isOwner: data?.role?.toLowerCase() === OWNER_ROLE,
            userId: typeof data?.user === "string" ? data.user : null,
            failed: access.isError,
            error: access.error,
            retry: () => void retry(),
          }
        : { grants, loading: false, isOwner: false, userId: null, failed: false, error: null, retry: () => {} },
    [isCloud, grants, access.isPending, access.isError, access.error, data, retry],
  );
}
