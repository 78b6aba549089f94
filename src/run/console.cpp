/*
 * Console lines, clock reading, run-file names and the log for a run. errormsg sets console_told,
 * which stop_line then reads to decide whether the stop must point to the log. open_log opens the
 * log through open_run_file. If that fails, it writes the console line and then stops through
 * cannot_open, restoring errno in between.
 */
#include "run/console.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "textio/stop.h"
#include "textio/text.h"

namespace quilmo {

std::string with_extension(const std::string& base, int pos, std::string_view ext) {
    std::string out = base;
    // pos is 1-based, so pos 6 writes ext from index 5; a base too short for that is first padded
    // with blanks so that replace has room.
    std::size_t start = static_cast<std::size_t>(pos - 1);
    if (out.size() < start + ext.size()) out.resize(start + ext.size(), ' ');
    out.replace(start, ext.size(), ext);
    return fixed(out, base.size());
}

std::string stop_line(const RunFilesPart& st, std::string_view message) {
    if (!message.empty()) return "STOP " + std::string(message);
    // A reason already on the console, or a blank log name, leaves nothing to add.
    if (st.console_told || blank(st.logfile)) return {};
    return "Stopped: see " + trim(st.logfile);
}

void errormsg(RunFilesPart& st, std::string_view text) {
    st.console_told = true;
    TextOut con(*st.con);
    con.write("(a)", {text.substr(0, static_cast<std::size_t>(idel(text)))});
}

void fplivc(RunFilesPart& st) { st.con->flush(); }

void read_clock(RunFilesPart& st) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // to_time_t drops the fraction of a second, so the milliseconds come from the epoch count
    // modulo 1000.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    char d[48], h[48];
    std::snprintf(d, sizeof d, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::snprintf(h, sizeof h, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    st.date = fixed(d, 8);
    st.time = fixed(h, 10);
    st.year = st.date.substr(0, 4);
    st.month = st.date.substr(4, 2);
    st.day = st.date.substr(6, 2);
    st.hour = st.time.substr(0, 2);
    st.minutes = st.time.substr(2, 2);
    st.seconds = st.time.substr(4, 2);
}

bool open_run_file(TextOut& out, const std::string& name, TextOut::Mode mode) {
    if (!out.open(name, mode)) return false;
    out.stop_on_failure(true);
    return true;
}

void cannot_open(const std::string& name) {
    // A failed open that set no errno is reported as a missing file.
    const int reason = errno != 0 ? errno : ENOENT;
    throw RunStop("Error! Cannot write the file " + name + ": " + std::strerror(reason));
}

void open_log(RunFilesPart& st, TextOut::Mode mode) {
    if (st.log.is_open()) return;
    // Cleared so that a stale errno from an earlier call is not reported as the reason.
    errno = 0;
    if (!open_run_file(st.log, trim(st.logfile), mode)) {
        // errormsg writes to the console, which may change errno, so the open's reason is saved
        // and put back.
        const int reason = errno;
        errormsg(st, "Error opening log file. Check the access rights!");
        errno = reason;
        cannot_open(trim(st.logfile));
    }
}

}  // namespace quilmo
