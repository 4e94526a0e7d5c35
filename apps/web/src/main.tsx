// The main module: its first render replaces the boot page's splash.
import "./index.css";
import { startApp } from "@/boot/boot";

const container = document.getElementById("root");
if (container) startApp(container);
