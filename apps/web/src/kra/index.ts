// What the KRA layer offers the screens: the gateway client and its status,
// the answers kept in the book, and the panels of the settings, set-up and
// tax screens.
export { FilingPanel, type FilingPanelProps } from "./filing-panel";
export type { WorkingLine, WorkingResultLike } from "./filing-rules";
export {
  DISABLED_STATUS,
  isKraOffline,
  isKraTestMode,
  KraError,
  kraGateway,
  kraOffers,
  kraOffersFiling,
  type KraErrorCode,
  type KraGateway,
  type KraStatus,
} from "./kra-gateway";
export {
  KRA_FILINGS_META,
  KRA_OBLIGATIONS_META,
  KRA_STATUS_META,
  readFilings,
  readSavedObligations,
  type FilingRecord,
  type SavedObligations,
} from "./kra-meta";
export { kraStatusQuery, useKraStatus } from "./kra-status";
export { obligationKind, obligationLabel, type ObligationKind } from "./obligations";
export { PinHint, usePinHint } from "./pin-hint";
export { TaxesOnPinPanel, type TaxesOnPinPanelProps } from "./taxes-panel";
