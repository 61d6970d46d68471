/*
 * Finds the window program in the running executable's own folder and replaces the current process
 * with it. Paths travel as strings, and an empty one means that nothing was found.
 */
#include "cli/window.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quelbrim::cli {
namespace {

constexpr const char* kWindowProgramName = "quelbrim-gui";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty text counts as unset.
  return value != nullptr && *value != '\0';
}

// The folder of the running executable, with its final "/".
std::string OwnFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink adds no terminator, so the length comes from n.
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

std::string WindowProgram() {
  std::string folder = OwnFolder();
  // Without this test the bare program name would be looked up in the current folder.
  if (folder.empty()) return {};
  std::string path = folder + kWindowProgramName;
  return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

std::string StartWindow(const std::string& path) {
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execv(path.c_str(), argv);
  return "cannot start the window '" + path + "': " + std::strerror(errno);
}

}  // namespace quelbrim::cli
