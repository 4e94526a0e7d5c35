// Whether the member is an employee with a home of their own: `myHome()` answered one.
// Asked only while self-service is switched on and offered; a refusal (a member linked
// to no employee, a leaver past the read window) means no home.
import { useQuery } from "@tanstack/react-query";
import type { FrameData } from "./frame-context";
import { moduleOn } from "./gate";
import { myHomeQuery } from "./shared-reads";

export function useHasEmployeeHome(frame: Pick<FrameData, "gate" | "offers" | "modulesReady" | "status">): boolean {
  const asked = !!frame.status?.company && frame.modulesReady && moduleOn(frame.gate, "self_service") && frame.offers("myHome");
  const home = useQuery({ ...myHomeQuery, enabled: asked });
  return asked && typeof home.data === "object" && home.data !== null;
}
