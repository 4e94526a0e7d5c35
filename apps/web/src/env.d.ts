// Build-time settings the interface reads from Vite's environment.
interface ImportMetaEnv {
  readonly VITE_TAVORO_SUPPORT_EMAIL?: string;
  readonly VITE_TAVORO_SUPPORT_CHAT?: string;
}
