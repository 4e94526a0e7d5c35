// The interface's build settings: product words, version and the support
// contacts. Support addresses come from the build's environment.
export const PRODUCT_NAME = "Tavoro";
export const APP_VERSION = "0.3.0";

export const SUPPORT_EMAIL: string =
  import.meta.env.VITE_TAVORO_SUPPORT_EMAIL || "support@tavoro.example";

// Digits of the support chat number; empty when there is none.
export const SUPPORT_CHAT_NUMBER: string = (import.meta.env.VITE_TAVORO_SUPPORT_CHAT ?? "").replace(
  /\D/g,
  "",
);
