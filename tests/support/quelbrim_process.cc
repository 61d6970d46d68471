#include "tests/support/quelbrim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace quelbrim::testing {

std::string QuelbrimPath() {
  const char* dir = std::getenv("QB_BUILD_DIR");
  if (dir == nullptr) return "";
  std::string path = std::string(dir) + "/quelbrim";
  return access(path.c_str(), X_OK) == 0 ? path : "";
}

namespace {

// Reads both pipes until each reaches its end.
void Drain(int out_fd, int err_fd, ProcessResult& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ProcessResult RunQuelbrim(const std::vector<std::string>& lines) {
  ProcessResult result;
  const std::string path = QuelbrimPath();
  std::vector<std::string> args = {path};
  for (const std::string& line : lines) {
    args.emplace_back("-e");
    args.push_back(line);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (path.empty() || pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (child < 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return result;
  }
  Drain(out_pipe[0], err_pipe[0], result);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

std::string TrailAtEnd(const std::string& texts, const std::string& line) {
  return texts + " fail in\n** '" + line + "' **\n**" + std::string(line.size() + 2, ' ') +
         "^ \n";
}

}  // namespace quelbrim::testing
