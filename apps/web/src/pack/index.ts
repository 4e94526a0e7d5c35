// The accountant pack: its card, and the builder and delivery the card runs.
export { AccountantPackCard } from "./accountant-pack-card";
export { buildAccountantPack, type PackRequest, type PracticeFile } from "./build-pack";
export { deliverPack, type PackOutcome } from "./deliver-pack";
