/*
 * Asks the dynamic loader which loaded file contains an address and cuts that path after its last
 * slash: "/opt/x/liba.so" gives "/opt/x/".
 */
#include "util/ModuleFolder.h"

#include <dlfcn.h>

namespace palvo::util {

std::string ModuleFolderOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "./";
  const std::string path = info.dli_fname;
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace palvo::util
