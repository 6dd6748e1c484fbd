/*
 * Builds throwaway game directories and runs programs on them as child processes. Scripts are
 * converted from UTF-8 to Shift_JIS on their way to disk, while other files are written byte for
 * byte. runKorvane goes through runProgram, which collects both output streams until they close or
 * the deadline passes. Helpers that cannot do their work mostly record a test failure and return
 * an empty value, so the calling test goes on running.
 */
#include "tests/support/game_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace korvane_test {

std::string sjis(const std::string& utf8_text) {
    std::string out;
    if (!platformUtf8ToSjis(utf8_text, &out)) {
        ADD_FAILURE() << "text has no Shift_JIS form: " << utf8_text;
        return std::string();
    }
    return out;
}

std::string utf8(const std::string& sjis_bytes) {
    std::string out;
    // Bytes that are not valid Shift_JIS come back unchanged, so a comparison still shows what was
    // printed.
    if (!platformSjisToUtf8(sjis_bytes, &out)) return sjis_bytes;
    return out;
}

TempDir::TempDir() {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/korvane-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "mkdtemp failed: " << strerror(errno);
        return;
    }
    path_ = buf.data();
}

TempDir::~TempDir() {
    // The path is empty when mkdtemp failed, and then there is nothing to remove.
    if (path_.empty()) return;
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string readWholeFile(const std::string& host_path) {
    // A file that cannot be opened reads as an empty string, so use exists to tell it from an
    // empty file.
    std::ifstream in(host_path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeWholeFile(const std::string& host_path, const std::string& bytes) {
    std::filesystem::path p(host_path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state covers both a failed open and a failed write.
    if (!out) ADD_FAILURE() << "cannot write " << host_path;
}

void GameDir::writeScript(const std::string& utf8_text, const std::string& name) const {
    writeWholeFile(file(name), sjis(utf8_text));
}

void GameDir::writeFile(const std::string& name, const std::string& bytes) const {
    writeWholeFile(file(name), bytes);
}

bool GameDir::exists(const std::string& name) const {
    struct stat st;
    return stat(file(name).c_str(), &st) == 0;
}

std::string GameDir::readFile(const std::string& name) const {
    return readWholeFile(file(name));
}

std::string testFontPath() {
    const char* candidates[] = {
        "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
        "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
        "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    };
    // The first installed candidate wins, so the glyph shapes can differ between machines.
    for (const char* c : candidates) {
        struct stat st;
        if (stat(c, &st) == 0) return c;
    }
    ADD_FAILURE() << "no Japanese TrueType font installed (fonts-ipafont-gothic)";
    return std::string();
}

std::vector<std::string> GameDir::playArgs() const {
    std::vector<std::string> args = rootArgs();
    args.push_back("-f");
    args.push_back(testFontPath());
    return args;
}

std::string int32le(int32_t value) {
    std::string s(4, '\0');
    // The lowest byte comes first: 258 gives 02 01 00 00. Going through uint32_t makes -1 four FF
    // bytes without shifting a negative number.
    for (int i = 0; i < 4; i++) s[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return s;
}

void GameDir::installFont(const std::string& name) const {
    writeFile(name, readWholeFile(testFontPath()));
}

std::string builtProgram(const std::string& name) {
    std::string korvane = KORVANE_BINARY;
    size_t slash = korvane.rfind('/');
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the bare name is returned.
    return korvane.substr(0, slash + 1) + name;
}

namespace {

long long nowMs() {
    struct timespec ts;
    // The monotonic clock keeps the deadline right when the system time is changed.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     int timeout_ms, const std::string& working_dir) {
    RunResult result;
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Once copied to 1 and 2, the original descriptors are closed so that the executed program
        // does not inherit them.
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        int devnull = open("/dev/null", O_RDONLY);
        // Standard input is empty, so a program that reads it sees the end at once and does not
        // wait on the terminal.
        if (devnull >= 0) dup2(devnull, 0);
        if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) _exit(127);
        // Set only in the child, so the test process keeps its own environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 is the shell's status for a command that was not found.
        _exit(127);
    }
    // The parent gives up its write ends; otherwise the pipes would never report their end and the
    // loop would run to the deadline.
    close(out_pipe[1]);
    close(err_pipe[1]);
    long long deadline = nowMs() + timeout_ms;
    bool out_open = true, err_open = true;
    char buf[65536];
    // Both pipes are read together, because a child blocked on one full pipe would never finish
    // writing the other. The loop ends when every holder of the write ends has closed them, which
    // includes grandchildren.
    while (out_open || err_open) {
        long long left = deadline - nowMs();
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        int n = poll(fds, 2, static_cast<int>(left));
        // An interrupted poll leaves revents at the zeros set above, so both streams are skipped
        // and the loop polls again with the time left.
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well: remaining output comes first, and a read of 0 then marks
            // the stream closed.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(got));
            } else {
                (i == 0 ? out_open : err_open) = false;
            }
        }
        if (fds[0].revents & POLLNVAL) out_open = false;
        if (fds[1].revents & POLLNVAL) err_open = false;
    }
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    // Collects the child even after a kill, so no zombie process remains.
    waitpid(pid, &status, 0);
    // A child ended by a signal or by the timeout keeps the default -1000, which no real status
    // from 0 to 255 can equal.
    if (WIFEXITED(status) && !result.timed_out) result.exit_status = WEXITSTATUS(status);
    return result;
}

RunResult runKorvane(const std::vector<std::string>& args, int timeout_ms,
                     const std::string& working_dir) {
    return runProgram(KORVANE_BINARY, args, timeout_ms, working_dir);
}

}  // namespace korvane_test
