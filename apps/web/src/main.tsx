// Entry of the interface. The boot sequence replaces this placeholder screen.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";

const root = document.getElementById("root");
if (root) {
  createRoot(root).render(
    <StrictMode>
      <p className="p-4">Opening your books…</p>
    </StrictMode>,
  );
}
