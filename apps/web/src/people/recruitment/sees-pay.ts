// Whether the user may see pay: an opening's budget and an offer's salary are asked and
// shown only then (the engine hides them from everyone else). Setting pay is a right of
// its own: without it a hire leaves the new employee's pay at zero.
import { useFrame } from "@/page/frame-context";

export function useSeesPay(): boolean {
  return useFrame().gate.grants.has("payroll.view");
}

export function useSetsPay(): boolean {
  return useFrame().gate.grants.has("payroll.edit");
}
