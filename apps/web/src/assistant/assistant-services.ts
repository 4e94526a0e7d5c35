// Puts the assistant bar over the frame of the open book; the bar itself plugs
// the header's launcher in while the book's assistant is switched on.
import { registerFrameOverlay } from "@/page/entry-points";
import { AssistantBar } from "./assistant-bar";

export function installAssistantServices(): void {
  registerFrameOverlay("assistant", AssistantBar);
}
