// The name of the build made for a plain web server (`vite build --mode web`),
// shared by the build configuration and the page, which registers its service
// worker only there.
export const WEB_BUILD_MODE = "web";
