/*
 * Runs the quilmo and quilmo-import binaries as child processes inside a scratch folder and hands
 * their results back to the tests. Standard input, output and error go through the files .stdin,
 * .stdout and .stderr in that folder. spawn forks and execs the program. collect waits for it,
 * reads the output files and deletes all three. So .stdin must be written before every spawn.
 * RunningQuilmo puts the two calls at different times, so a test can act on the folder while the
 * program runs.
 */
#include "support/e2e.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace quilmo_test {

namespace fs = std::filesystem;

// Each of up to 100 attempts draws a new random name; create_directory returns false when the name
// is taken, so a clash just moves on to the next draw.
TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("quilmo_test_" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f << content;
}

std::string TempDir::read(const std::string& name) const { return slurp(path_ / name); }

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\n') {
            // A CR before the LF is dropped, so CRLF records (the log writes "first line\r\n")
            // give the same lines as LF ones.
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A last line without an LF is still kept; text ending in an LF adds no empty line after it.
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

namespace {

int spawn(const TempDir& dir, const std::vector<std::string>& args, const char* program = QUILMO_EXE) {
    const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // In the child, any failure before or at exec exits with 127, so collect reports status
        // 127 rather than the test hanging or running on.
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        if (!freopen(in.c_str(), "r", stdin) || !freopen(out.c_str(), "w", stdout) ||
            !freopen(err.c_str(), "w", stderr))
            _exit(127);
        std::vector<char*> argv;
        std::string exe = program;
        argv.push_back(exe.data());
        // execv needs non-const char pointers, so the arguments are copied into strings the child
        // may hand out.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

RunResult collect(const TempDir& dir, int pid) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    RunResult r;
    // A run ended by a signal reports 128 plus its number, as shells do: SIGKILL (9) gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = slurp(dir / ".stdout");
    r.err = slurp(dir / ".stderr");
    for (const char* f : {".stdin", ".stdout", ".stderr"}) fs::remove(dir / f);
    return r;
}

}  // namespace

RunResult run_quilmo(const TempDir& dir, const std::vector<std::string>& args,
                     const std::string& input) {
    dir.write(".stdin", input);
    return collect(dir, spawn(dir, args));
}

RunResult run_quilmo_one_cycle(const TempDir& dir, const std::string& title) {
    return run_quilmo(dir, {title, "1"});
}

RunResult run_import(const TempDir& dir, const std::vector<std::string>& args) {
    dir.write(".stdin", "");
    return collect(dir, spawn(dir, args, QUILMO_IMPORT_EXE));
}

RunningQuilmo::RunningQuilmo(const TempDir& dir, const std::vector<std::string>& args) : dir_(dir) {
    dir.write(".stdin", "");
    pid_ = spawn(dir, args);
}

RunningQuilmo::~RunningQuilmo() {
    // finish sets pid_ to -1, so a collected run is not killed or waited for a second time.
    if (pid_ < 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void RunningQuilmo::signal(int sig) const { kill(pid_, sig); }

void with_file_size_limit(long bytes, const std::function<void()>& run) {
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) throw std::runtime_error("getrlimit failed");
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. A forked child inherits both the limit and the ignored disposition.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("setrlimit failed");
    run();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
}

bool wait_for(const std::function<bool()>& ready) {
    // 60000 polls with a 1 ms sleep each give a bit over a minute, plus the time spent in ready
    // itself.
    for (int i = 0; i < 60000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

RunResult RunningQuilmo::finish() {
    const int pid = pid_;
    // pid_ is cleared before the wait, so the destructor leaves this run alone.
    pid_ = -1;
    return collect(dir_, pid);
}

}  // namespace quilmo_test
