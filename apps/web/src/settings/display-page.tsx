// Until this page lands, its route shows its title.
export { PlaceholderScreen as DisplayPage } from "@/app/placeholder-screen";
