// Who the screens act for with an extension's lists: the device itself holds every
// permission; a member holds one of its own or one its role is granted in the
// extension's roles (role names compared without regard to case, "*" for all of them).
import { useQuery } from "@tanstack/react-query";
import { activeBusiness } from "@/device/businesses";
import { cloudAccessQuery } from "@/engine/hosts/cloud-book";
import { bookContext } from "@/page/book-context";
import { useFrame } from "@/page/frame-context";

const ALL_PERMISSIONS = "*";

export interface ExtCaller {
  device: boolean;
  grants: ReadonlySet<string>;
  role: string | null;
}

export function holdsPermission(caller: ExtCaller, roles: Record<string, string[]>, permission: string): boolean {
  if (caller.device || caller.grants.has(permission)) return true;
  const role = (caller.role ?? "").toLowerCase();
  // A role granted "*" holds every permission the extension declares, as the engine reads it.
  return Object.entries(roles).some(([name, granted]) => name.toLowerCase() === role && (granted.includes(permission) || granted.includes(ALL_PERMISSIONS)));
}

export function useExtCaller(): ExtCaller {
  const frame = useFrame();
  const isCloud = bookContext().isCloud;
  const access = useQuery({ ...cloudAccessQuery(activeBusiness()), enabled: isCloud, meta: { inlineError: true } });
  return { device: !isCloud, grants: frame.gate.grants, role: access.data?.role ?? null };
}
