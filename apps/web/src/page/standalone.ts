// Rewards screens shown without a usable book run on their own, outside the frame:
// the root view says so, and the screens read it to draw their own heading.
import { createContext, useContext } from "react";

export const StandaloneContext = createContext(false);

export function useStandalone(): boolean {
  return useContext(StandaloneContext);
}
