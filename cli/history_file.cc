/*
 * Finds, loads and saves the history file, applying kHistoryLimit both on reading and on writing.
 * A save builds its whole text in memory, makes the folders, then writes, syncs and closes a
 * temporary file before the rename puts it in place. The errno of the step that failed is kept
 * apart until the message is built, since the cleanup calls after it can overwrite it.
 */
#include "cli/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/text_file.h"

namespace quelbrim::cli {
namespace {

// Makes every folder on the way to `path`'s file.
void MakeFolders(const std::string& path) {
  // The search starts at 1 to skip the root slash: "/a/b/history" makes "/a", then "/a/b". Results
  // are ignored because an existing folder fails too; a folder that is really missing makes
  // mkostemp fail later.
  for (std::size_t at = path.find('/', 1); at != std::string::npos;
       at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
}

// Writes all of `text` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, so the message gets one here.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Reason(const std::string& what, int code) {
  return what + ": " + std::strerror(code);
}

}  // namespace

std::string HistoryPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over for HOME.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/quelbrim/history";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return "";
  return std::string(home) + "/.local/state/quelbrim/history";
}

std::vector<std::string> LoadHistory(const std::string& path) {
  std::vector<std::string> lines;
  int code = 0;
  std::FILE* f = OpenTextFile(path, code);
  if (f == nullptr) return lines;
  LineReader reader(f, kTextLimit);
  std::string line;
  while (reader.Next(line)) {
    if (!line.empty()) lines.push_back(line);
  }
  std::fclose(f);
  // Of 1,200 lines the first 200 go.
  if (lines.size() > kHistoryLimit) lines.erase(lines.begin(), lines.end() - kHistoryLimit);
  return lines;
}

bool SaveHistory(const std::string& path, const std::vector<std::string>& lines,
                 std::string& error) {
  std::size_t first = lines.size() > kHistoryLimit ? lines.size() - kHistoryLimit : 0;
  std::string text;
  for (std::size_t i = first; i < lines.size(); ++i) text += lines[i] + "\n";
  MakeFolders(path);
  // A new file of its own beside the old one, so that two calculators
  // saving at once never write into the same file.
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason("cannot write " + temp, errno);
    return false;
  }
  bool written = WriteAll(fd, text) && fsync(fd) == 0;
  int code = errno;
  if (close(fd) != 0 && written) {
    written = false;
    code = errno;
  }
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    // Only a failed rename arrives with written still true; otherwise code already holds the
    // earlier reason.
    if (written) code = errno;
    unlink(temp.c_str());
    error = Reason("cannot save the history in " + path, code);
    return false;
  }
  return true;
}

}  // namespace quelbrim::cli
