// The device a rewards request comes from: the desktop host's own identifier,
// or in a browser a random one made on first use and kept.
import { isDesktopHost, loadDeviceIdentity } from "@/host/desktop";

const DEVICE_KEY = "tavoro.deviceId";

export async function rewardsDeviceId(): Promise<string> {
  if (isDesktopHost()) return loadDeviceIdentity();
  const kept = localStorage.getItem(DEVICE_KEY);
  if (kept) return kept;
  const made = crypto.randomUUID();
  localStorage.setItem(DEVICE_KEY, made);
  return made;
}
