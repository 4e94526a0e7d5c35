// The desktop program.
#include "desktop/lib/run_app.hpp"

int main(int argc, char** argv) {
  return tavoro::desktop::run_app(argc, argv);
}
