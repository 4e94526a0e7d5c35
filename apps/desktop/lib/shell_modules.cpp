// The modules of the shell in their registration order: eTIMS, file grants,
// credentials, sign-in, start-up timing, the interface-bundle store, books.
#include "desktop/lib/shell_modules.hpp"

#include "desktop/credentials/credentials_module.hpp"
#include "desktop/db/books_module.hpp"
#include "desktop/etims/etims_module.hpp"
#include "desktop/files/files_module.hpp"
#include "desktop/native_auth/native_auth_module.hpp"
#include "desktop/screens/screens_module.hpp"
#include "desktop/startup/startup_module.hpp"

namespace tavoro::desktop {

std::vector<ShellModule> shell_modules() {
  return {etims::etims_module(),
          files::files_module(),
          credentials::credentials_module(),
          native_auth::native_auth_module(),
          startup::startup_module(),
          screens::screens_module(),
          books_module()};
}

}  // namespace tavoro::desktop
