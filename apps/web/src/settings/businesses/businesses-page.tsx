// Until this page lands, its route shows its title.
export { PlaceholderScreen as BusinessesPage } from "@/app/placeholder-screen";
