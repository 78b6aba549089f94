// How a run ends when its surroundings interfere: a signal during the
// iteration or while the map is written, a command file that is no regular
// file, run files that cannot be written.  Nothing is left that a script or
// a later run could take for a success or for a whole file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/e2e.h"
#include "support/point_atoms.h"

using nlohmann::json;
using quilmo_test::run_quilmo;
using quilmo_test::RunningQuilmo;
using quilmo_test::TempDir;
using quilmo_test::wait_for;

namespace {

const std::vector<quilmo_test::Atom> kAtoms = {{0.10, 0.20, 0.30, 6.0}, {0.50, 0.60, 0.70, 8.0}};

// A small fixed lambda keeps the iteration going for thousands of cycles.
const std::string kLongMem = quilmo_test::point_atom_input(
    kAtoms, "MEM", "initialdensity flat\nalgorithm S-S -0.00001 0.01\noutputformat QLascii\n", {16, 2, 1.0});

json summary(const TempDir& dir) { return json::parse(dir.read("run.QLsum.json"), nullptr, false); }

// The summary's end, empty while there is none to read.
std::string end_of(const TempDir& dir) {
    const json s = summary(dir);
    return s.is_object() ? s.value("end", "") : "";
}

bool cycling(const TempDir& dir) { return dir.read("run.QLlog").find("Cycle: ") != std::string::npos; }

// Puts a command into the command file in one step.
void command(const TempDir& dir, const std::string& text) {
    dir.write("cmd.tmp", text + "\n");
    std::filesystem::rename(dir / "cmd.tmp", dir / "run.QLcom");
}

// True when a file whose name starts with `stem` (all files when empty) is
// still under its temporary name.
bool has_part_file(const TempDir& dir, const std::string& stem = "") {
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(stem, 0) == 0 && name.find(".part") != std::string::npos) return true;
    }
    return false;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The summary of the run before must not stand while a run is under way;
// a signal ends the run at the next cycle with the status a shell gives a
// process the signal ended, and the summary and the log say so.
TEST(RunEnds, ASignalDuringTheIterationEndsTheRunWithItsStatus) {
    for (const auto& [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        TempDir dir;
        dir.write("run.Quilmo", kLongMem);
        dir.write("run.QLsum.json", R"({"end": "cycle limit", "exit_status": 0})");
        RunningQuilmo run(dir, {"run", "100000"});
        ASSERT_TRUE(wait_for([&] { return end_of(dir) == "running"; })) << name;
        EXPECT_TRUE(summary(dir).at("exit_status").is_null());
        ASSERT_TRUE(wait_for([&] { return cycling(dir); })) << name;
        run.signal(sig);
        const auto r = run.finish();
        EXPECT_EQ(r.status, 128 + sig) << name;
        EXPECT_EQ(r.err, std::string("STOP Interrupted by ") + name + "\n");
        const json s = summary(dir);
        EXPECT_EQ(s.at("end"), "interrupted");
        EXPECT_EQ(s.at("exit_status"), 128 + sig);
        EXPECT_EQ(s.at("message"), std::string("Interrupted by ") + name);
        EXPECT_EQ(s.at("mem").at("end"), "interrupted");
        EXPECT_GT(s.at("mem").at("cycles").get<int>(), 0);
        EXPECT_FALSE(dir.exists("run.asc"));
        const std::string log = dir.read("run.QLlog"), last = std::string("Interrupted by ") + name + ".\r\n";
        EXPECT_EQ(log.substr(log.size() - last.size()), last);
    }
}

// A signal that arrives while the map is written lets the map finish: it
// is the very map an uninterrupted run writes, under its own name, and
// nothing else of it is left.
TEST(RunEnds, ASignalWhileTheMapIsWrittenLetsTheMapFinish) {
    const std::string input = quilmo_test::point_atom_input(
        kAtoms, "fourier", "algorithm S-S\ninitialdensity flat\noutputformat QLascii\n", {96, 2, 1.0});
    TempDir whole;
    whole.write("run.Quilmo", input);
    ASSERT_EQ(run_quilmo(whole, {"run"}).status, 0);

    TempDir dir;
    dir.write("run.Quilmo", input);
    RunningQuilmo run(dir, {"run"});
    // The symmetry table is written the same way before the map: the signal
    // must come while the map itself is under way.
    ASSERT_TRUE(wait_for([&] { return has_part_file(dir, "run.asc"); }));
    run.signal(SIGTERM);
    const auto r = run.finish();
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_TRUE(dir.read("run.asc") == whole.read("run.asc"));
    EXPECT_FALSE(has_part_file(dir));
    const json s = summary(dir);
    EXPECT_EQ(s.at("end"), "interrupted");
    EXPECT_EQ(s.at("files_written").back(), "run.asc");
    EXPECT_FALSE(dir.exists("run.QLpeaks"));
}

// A fifo or a device in the place of the command file is no command: it is
// logged once, and the iteration goes on to take the next real command.
TEST(RunEnds, ACommandFileThatIsNoFileIsIgnored) {
    for (const bool fifo : {true, false}) {
        TempDir dir;
        dir.write("run.Quilmo", kLongMem);
        RunningQuilmo run(dir, {"run", "100000"});
        ASSERT_TRUE(wait_for([&] { return cycling(dir); }));
        const std::string com = (dir / "run.QLcom").string();
        ASSERT_EQ(fifo ? mkfifo(com.c_str(), 0644) : symlink("/dev/zero", com.c_str()), 0);
        const std::string said = "The file run.QLcom is not a regular file. Ignoring it.";
        ASSERT_TRUE(wait_for([&] { return dir.read("run.QLlog").find(said) != std::string::npos; })) << fifo;
        const std::string at = dir.read("run.QLlog");
        ASSERT_TRUE(wait_for([&] { return dir.read("run.QLlog").size() > at.size() + 1000; }));
        std::filesystem::remove(com);
        command(dir, "STOP");
        const auto r = run.finish();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(end_of(dir), "user STOP");
        EXPECT_EQ(count(dir.read("run.QLlog"), said), 1);
    }
}

// A run file that cannot be written stops the run with the file and the
// reason, and the summary does not say "normal": the peak files (here in a
// folder that does not exist, or cannot be written to), the log and the
// listing (a folder in their place, or a working folder that cannot be
// written to).  Permissions bind no superuser, so those cases need an
// ordinary user.
TEST(RunEnds, ARunFileThatCannotBeWrittenStopsTheRun) {
    struct Case {
        std::string extra;      // further keywords
        std::string folder;     // a folder in the place of this run file
        bool read_only;         // the working folder cannot be written to
        std::string err, said;  // the stop, and the console line before it
    };
    const std::vector<Case> cases = {
        {"filebase missing/run\noutputfile map.asc\n", "", false,
         "STOP Error! Cannot write the file missing/run.QLpeaks: No such file or directory\n", ""},
        {"filebase ro/run\noutputfile map.asc\n", "", false,
         "STOP Error! Cannot write the file ro/run.QLpeaks: Permission denied\n", ""},
        {"", "run.QLlog", false, "STOP Error! Cannot write the file run.QLlog: Is a directory\n",
         "Error opening log file. Check the access rights!"},
        {"", "run.QLout", false, "STOP Error! Cannot write the file run.QLout: Is a directory\n",
         "Error, cannot open the .QLout file."},
        {"", "", true, "STOP Error! Cannot write the file run.QLlog: Permission denied\n",
         "Error opening log file. Check the access rights!"},
    };
    for (const Case& c : cases) {
        const bool permissions = c.read_only || c.err.find("Permission") != std::string::npos;
        if (permissions && geteuid() == 0) continue;
        TempDir dir;
        dir.write("run.Quilmo",
                  quilmo_test::point_atom_input(
                      kAtoms, "fourier",
                      "algorithm S-S\ninitialdensity flat\noutputformat QLascii\n" + c.extra, {16, 2, 1.0}));
        std::filesystem::create_directory(dir / "ro");
        chmod((dir / "ro").c_str(), 0555);
        if (!c.folder.empty()) std::filesystem::create_directory(dir / c.folder);
        if (c.read_only) chmod(dir.path().c_str(), 0555);
        const auto r = run_quilmo(dir, {"run"});
        chmod(dir.path().c_str(), 0755);
        chmod((dir / "ro").c_str(), 0755);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.err;
        EXPECT_EQ(dir.exists("map.asc"), !c.extra.empty()) << c.err;
        if (c.read_only) continue;
        const json s = summary(dir);
        EXPECT_EQ(s.at("end"), "stopped") << c.err;
        EXPECT_EQ(s.at("exit_status"), 1) << c.err;
    }
}
