// The run summary <title>.QLsum.json, parsed as a script would: a finished
// maximum-entropy run, a cycle-limited one, a STOP by the command file, and
// runs that stop on bad input, each replacing the summary of the last run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/e2e.h"

using nlohmann::json;
using quilmo_test::lines_of;
using quilmo_test::run_quilmo;
using quilmo_test::RunningQuilmo;
using quilmo_test::slurp;
using quilmo_test::TempDir;

namespace {

const std::string kInput = slurp(std::string(QUILMO_TEST_DATA) + "/mem/sucrose_mem.Quilmo");

// Parses the summary file afresh on each call, so after a later run it returns that run's
// replacement; a missing or malformed file makes json::parse throw and fails the test.
json summary(const TempDir& dir) { return json::parse(dir.read("sucrose_mem.QLsum.json")); }

int log_cycles(const TempDir& dir) {
    int n = 0;
    // Counts log lines that begin with "Cycle: "; the comparison adds 1 or 0, giving a count made
    // apart from the summary to check its cycle number against.
    for (const auto& l : lines_of(dir.read("sucrose_mem.QLlog"))) n += l.rfind("Cycle: ", 0) == 0;
    return n;
}

// The cycle table agrees with the cycle count and with the final values.
void expect_consistent_mem(const json& mem) {
    // Rows are arrays read by position, so the last row must repeat the summary's totals: index 0
    // the cycle count, index 2 R and index 3 the constraint. An ASSERT failing here only leaves
    // this helper, not the calling test.
    const json& rows = mem.at("table").at("rows");
    // The column order is checked first because the positions 0, 2 and 3 read below only mean
    // cycle, R and constraint under this order.
    ASSERT_EQ(mem.at("table").at("columns"), json({"cycle", "lambda", "R", "constraint"}));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().at(0), mem.at("cycles"));
    EXPECT_EQ(rows.back().at(2), mem.at("R"));
    EXPECT_EQ(rows.back().at(3), mem.at("constraint"));
    // These values have no column in the table, so only their type is checked.
    for (const char* key : {"lambda", "Rw", "entropy", "aim"}) EXPECT_TRUE(mem.at(key).is_number()) << key;
}

TEST(RunSummary, FinishedMemRunThenAnInputErrorReplacesIt) {
    TempDir dir;
    dir.write("sucrose_mem.Quilmo", kInput);
    ASSERT_EQ(run_quilmo(dir, {"sucrose_mem"}).status, 0);
    const json s = summary(dir);
    EXPECT_EQ(s.at("program"), "quilmo");
    EXPECT_TRUE(s.at("version").is_string());
    EXPECT_EQ(s.at("input_file"), "sucrose_mem.Quilmo");
    EXPECT_EQ(s.at("run_kind"), "MEM");
    EXPECT_EQ(s.at("end"), "normal");
    EXPECT_EQ(s.at("exit_status"), 0);
    EXPECT_FALSE(s.contains("message"));
    EXPECT_EQ(s.at("grid"), json({32, 36, 45}));
    EXPECT_NEAR(s.at("cell").at(4).get<double>(), 102.984, 1e-9);
    EXPECT_EQ(s.at("operators"), 2);
    // The 2199 unique reflections of the input plus F(000) give 2200.
    EXPECT_EQ(s.at("reflections").at("F"), 2200);  // F(000) included
    const json& mem = s.at("mem");
    expect_consistent_mem(mem);
    EXPECT_EQ(mem.at("end"), "normal");
    EXPECT_EQ(mem.at("cycles"), log_cycles(dir));
    // A run that ends normally has brought the constraint down to its aim or below.
    EXPECT_LE(mem.at("constraint").get<double>(), mem.at("aim").get<double>());
    // JSON arrays compare in order, so this fixes both which files are listed and the order they
    // appear in.
    EXPECT_EQ(s.at("files_written"),
              json({"sucrose_mem.QLlog", "sucrose_mem.QLout", "sucrose_mem.QLhst", "sucrose_mem.asc",
                    "sucrose_mem_diffour.m81", "sucrose_mem_sf.cif", "sucrose_mem.QLpeaks", "sucrose_mem.res",
                    "sucrose_mem_model.cif"}));
    EXPECT_GT(s.at("wall_time_s").get<double>(), 0);

    std::string bad = kInput;
    // Erases from "cell " through its newline; the count is the newline position minus the start
    // plus one, so a keyword at 100 with its newline at 140 removes 41 characters, the newline
    // included.
    bad.erase(bad.find("cell "), bad.find('\n', bad.find("cell ")) - bad.find("cell ") + 1);
    std::filesystem::remove(dir / "sucrose_mem.Quilmo");
    dir.write("sucrose_mem.Quilmo", bad);
    // The failing run exits with 1 and still writes a summary, which replaces the one from the
    // finished run.
    ASSERT_EQ(run_quilmo(dir, {"sucrose_mem"}).status, 1);
    const json stopped = summary(dir);
    EXPECT_EQ(stopped.at("end"), "stopped");
    EXPECT_EQ(stopped.at("exit_status"), 1);
    EXPECT_EQ(stopped.at("message"),
              "Error, the compulsory keyword cell is missing in the input file.\n"
              "There were    1 errors in the input file.\nPlease check the input file and try again.");
    // Nothing past the input check ran, so neither the iteration nor the grid has an entry.
    EXPECT_FALSE(stopped.contains("mem"));
    EXPECT_FALSE(stopped.contains("grid"));
    // The log was opened but nothing reached it before the stop.
    EXPECT_EQ(stopped.at("files_written"), json::array());
}

TEST(RunSummary, CycleLimitAndMissingInputFile) {
    TempDir dir;
    dir.write("sucrose_mem.Quilmo", kInput);
    // The second argument caps the run at 5 cycles; the summary then ends with "cycle limit" and
    // the table holds one row per cycle.
    ASSERT_EQ(run_quilmo(dir, {"sucrose_mem", "5"}).status, 0);
    const json s = summary(dir);
    EXPECT_EQ(s.at("end"), "cycle limit");
    expect_consistent_mem(s.at("mem"));
    EXPECT_EQ(s.at("mem").at("cycles"), 5);
    EXPECT_EQ(s.at("mem").at("table").at("rows").size(), 5u);

    // With no input file the summary is still written, named after the title given on the command
    // line.
    ASSERT_EQ(run_quilmo(dir, {"absent"}).status, 1);
    const json none = json::parse(dir.read("absent.QLsum.json"));
    EXPECT_EQ(none.at("end"), "stopped");
    EXPECT_EQ(none.at("message"),
              "Error opening input file. Check the access rights!\nabsent.Quilmo: No such file or directory");
}

TEST(RunSummary, StopByTheCommandFile) {
    TempDir dir;
    std::string input = kInput;
    // A small fixed lambda keeps the iteration going until the STOP arrives.
    input.replace(input.find("algorithm S-S AUTO 1.0"), 22, "algorithm S-S -0.00001 0.01");
    dir.write("sucrose_mem.Quilmo", input);
    RunningQuilmo run(dir, {"sucrose_mem", "20000"});
    bool cycling = false;
    // Polls the log every 10 ms, up to 6000 times (about a minute), until the first cycle line
    // shows, so the STOP reaches a running iteration.
    for (int i = 0; i < 6000 && !cycling; ++i) {
        cycling = dir.read("sucrose_mem.QLlog").find("Cycle: ") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(cycling);
    // Writing to a temporary name and renaming puts the whole command into place in one step, so
    // the run never reads it half-written.
    dir.write("cmd.tmp", "STOP\n");
    std::filesystem::rename(dir / "cmd.tmp", dir / "sucrose_mem.QLcom");
    ASSERT_EQ(run.finish().status, 0);
    const json s = summary(dir);
    EXPECT_EQ(s.at("end"), "user STOP");
    EXPECT_EQ(s.at("exit_status"), 0);
    expect_consistent_mem(s.at("mem"));
    EXPECT_EQ(s.at("mem").at("cycles"), log_cycles(dir));
    // Ending below the 20000-cycle limit shows that the STOP, not the limit, ended the iteration.
    EXPECT_LT(s.at("mem").at("cycles").get<int>(), 20000);
}

}  // namespace
