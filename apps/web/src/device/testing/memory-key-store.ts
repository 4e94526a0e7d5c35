// What IndexedDB does for a device key in tests: keeps one key object and hands it back.
import type { SealingKeyStore } from "../secret-sealer";

export function memoryKeyStore(): SealingKeyStore & { adds: number; stored(): CryptoKey | undefined } {
  let key: CryptoKey | undefined;
  return {
    adds: 0,
    stored: () => key,
    async get() {
      return key;
    },
    async getOrAdd(fresh) {
      if (!key) {
        key = fresh;
        this.adds += 1;
      }
      return key;
    },
  };
}
