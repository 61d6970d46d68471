// Runs programs for the end-to-end tests (the built quelbrim executable
// above all): with given arguments and standard input, collecting standard
// output, standard error and the exit status; or on a pseudo-terminal,
// typing into it and reading the screen text back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quelbrim::testing {

// The executable under test, from the build folder CTest names.
inline std::string ProgramPath(const char* name = "quelbrim") {
  const char* dir = std::getenv("QB_BUILD_DIR");
  return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

inline bool ProgramExists(const char* name) {
  return access(ProgramPath(name).c_str(), X_OK) == 0;
}

// A fresh folder for one test's files.
inline std::string MakeTempFolder() {
  std::string pattern = ::testing::TempDir() + "quelbrim_cli_XXXXXX";
  char* made = mkdtemp(pattern.data());
  return made != nullptr ? std::string(made) : std::string();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Makes argv for execv from the program path and its arguments.
inline std::vector<char*> Argv(const std::string& program, std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Waits for the child; kills it after `limit`. -1 when it had to be killed,
// 128 + n when a signal n ended it.
inline int WaitExit(pid_t pid, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;
};

// What the program's standard input is.
struct Input {
  enum Kind { kText, kFolder } kind = kText;
  std::string text;  // for kText
};

// Runs `program` to its end, in the folder `cwd` when one is given.
// Standard input and output are files (so a standard input is never a
// terminal); `close_stdout` runs it with its standard output closed.
inline ProgramResult RunProgramAt(const std::string& program, std::vector<std::string> args,
                                  const Input& input, bool close_stdout = false,
                                  const std::string& cwd = "") {
  std::string folder = MakeTempFolder();
  std::string in_path = folder + "/stdin", out_path = folder + "/stdout",
              err_path = folder + "/stderr";
  if (input.kind == Input::kText) WriteFile(in_path, input.text);
  std::vector<char*> argv = Argv(program, args);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(input.kind == Input::kText ? in_path.c_str() : folder.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (close_stdout) close(1);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  ProgramResult r;
  r.status = WaitExit(pid, std::chrono::seconds(60));
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  for (const std::string& path : {in_path, out_path, err_path}) unlink(path.c_str());
  rmdir(folder.c_str());
  return r;
}

// The same for the quelbrim executable of the build.
inline ProgramResult RunProgram(std::vector<std::string> args, const Input& input,
                                bool close_stdout = false, const std::string& cwd = "") {
  return RunProgramAt(ProgramPath(), std::move(args), input, close_stdout, cwd);
}

// The program running with pipes for its standard input and output.
class PipedProgram {
 public:
  PipedProgram(std::vector<std::string> args,
               std::vector<std::pair<std::string, std::string>> env = {}) {
    std::string program = ProgramPath();
    std::vector<char*> argv = Argv(program, args);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      for (auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~PipedProgram() {
    CloseInput();
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  pid_t pid() const { return pid_; }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Reads standard output until it holds `text`; true when it did in time.
  bool ExpectOutput(const std::string& text, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (out_text_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      struct pollfd p {out_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buf[4096];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      out_text_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Standard output as read so far.
  const std::string& Output() const { return out_text_; }
  int ExitStatus() {
    exited_ = true;
    return WaitExit(pid_, std::chrono::seconds(20));
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool exited_ = false;
  std::string out_text_;
};

// The program that process `pid` runs now (it changes when the process
// replaces itself), as the path of its executable.
inline std::string RunningProgram(pid_t pid) {
  char buf[4096];
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Waits until process `pid` runs the program whose file name is `name`.
inline bool BecomesProgram(pid_t pid, const std::string& name, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::string path = RunningProgram(pid);
    if (path.size() >= name.size() + 1 &&
        path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The program on a pseudo-terminal, as a person at a terminal would run it.
class PtyProgram {
 public:
  // Starts the program with TERM=dumb, without a display, and with its
  // state (the history) in a fresh folder unless `env` names another;
  // `in_child` runs in the child just before the program starts.
  explicit PtyProgram(std::vector<std::string> args,
                      std::vector<std::pair<std::string, std::string>> env = {},
                      void (*in_child)() = nullptr) {
    std::string program = ProgramPath();
    std::vector<char*> argv = Argv(program, args);
    std::string state = MakeTempFolder();
    struct winsize size {};
    size.ws_row = 40;
    size.ws_col = 200;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "dumb", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      setenv("XDG_STATE_HOME", state.c_str(), 1);
      for (auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      if (in_child != nullptr) in_child();
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }

  void Type(const std::string& keys) {
    std::size_t done = 0;
    while (done < keys.size()) {
      ssize_t n = write(master_, keys.data() + done, keys.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads until `text` appears after what earlier Expects consumed (carriage
  // returns dropped); true when it did within `limit`. The screen text up to
  // and including it is consumed.
  bool Expect(const std::string& text, std::chrono::milliseconds limit = kLimit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::size_t at = screen_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(left)) return false;
    }
  }

  // Everything the program has shown so far, carriage returns dropped.
  const std::string& Screen() const { return screen_; }
  // What the program showed after the last successful Expect.
  std::string Unconsumed() const { return screen_.substr(consumed_); }

  // Waits for the program to end; its exit status.
  int ExitStatus() {
    // Drain the terminal so that the program never blocks on writing.
    while (ReadSome(std::chrono::milliseconds(50))) {
    }
    int status = WaitExit(pid_, std::chrono::seconds(20));
    exited_ = true;
    return status;
  }

  static constexpr std::chrono::milliseconds kLimit{15000};

 private:
  bool ReadSome(std::chrono::milliseconds limit) {
    struct pollfd p {master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\r') screen_ += buf[i];
    }
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string screen_;
  std::size_t consumed_ = 0;
};

}  // namespace quelbrim::testing
