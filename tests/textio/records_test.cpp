/*
 * Tests the textio record units: TextOut and TextIn on files and streams, the little-endian
 * packers, and BinaryFile in sequential and direct access. It also tests the rule that a New file
 * is written under a part name and renamed only on a whole close. Each test works in its own
 * TempDir and compares exact bytes. The expected strings therefore spell out record terminators,
 * padding and length words.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "support/e2e.h"
#include "textio/format.h"
#include "textio/records.h"
#include "textio/whole_file.h"

namespace quilmo {
namespace {

using quilmo_test::TempDir;

TEST(TextOutFile, RecordsEndInCrLfAndNonAdvancingContinues) {
    TempDir dir;
    const std::string p = (dir / "a.txt").string();
    TextOut out;
    ASSERT_TRUE(out.open(p, TextOut::Mode::Replace));
    // "(A,I3)" writes "n=" and then 5 right-justified in three columns, which gives "n=  5". The
    // defaulted last argument ends the record.
    EXPECT_TRUE(out.write("(A,I3)", {"n=", 5}));
    // Passing false leaves the record open, so "part ", "one" and " and more" form a single
    // record.
    EXPECT_TRUE(out.write("(A)", {"part "}, false));
    EXPECT_TRUE(out.write("(A)", {"one"}, false));
    EXPECT_TRUE(out.write("(A)", {" and more"}));
    // An empty list-directed write gives an empty record. A list write starts with a blank, as the
    // expected " x 2" shows.
    EXPECT_TRUE(out.list());
    EXPECT_TRUE(out.list({"x", 2}));
    EXPECT_TRUE(out.write("(A)", {"open"}, false));
    // Close ends the record that "open" left unfinished, which is why the file ends in "open\r\n".
    EXPECT_TRUE(out.close());
    EXPECT_TRUE(out.close());  // harmless twice
    // A write after close fails; it does not reopen the file.
    EXPECT_FALSE(out.write("(A)", {"closed"}));
    EXPECT_EQ(dir.read("a.txt"), "n=  5\r\npart one and more\r\n\r\n x 2\r\nopen\r\n");
}

TEST(TextOutFile, OpenModes) {
    TempDir dir;
    const std::string p = (dir / "m.txt").string();
    TextOut out;
    // Old needs an existing file, while Append creates one when it is missing.
    EXPECT_FALSE(out.open(p, TextOut::Mode::Old));  // must exist
    ASSERT_TRUE(out.open(p, TextOut::Mode::Append));  // created
    out.write("('1')");
    out.close();
    // Old keeps the existing content and writes after it, as "2" following "1" in the result
    // shows.
    ASSERT_TRUE(out.open(p, TextOut::Mode::Old));
    out.write("('2')");
    out.close();
    ASSERT_TRUE(out.open(p, TextOut::Mode::Append));
    out.write("('3')");
    out.close();
    EXPECT_EQ(dir.read("m.txt"), "1\r\n2\r\n3\r\n");
    EXPECT_FALSE(out.open(p, TextOut::Mode::New));  // exists: left untouched
    EXPECT_EQ(dir.read("m.txt"), "1\r\n2\r\n3\r\n");
    ASSERT_TRUE(out.open(p, TextOut::Mode::Replace));
    out.write("('4')");
    out.close();
    EXPECT_EQ(dir.read("m.txt"), "4\r\n");
    ASSERT_TRUE(out.open((dir / "n.txt").string(), TextOut::Mode::New));
    out.close();
    EXPECT_TRUE(dir.exists("n.txt"));
    // Replace does not create missing directories, so this open fails.
    EXPECT_FALSE(out.open((dir / "no/such/dir.txt").string(), TextOut::Mode::Replace));
}

TEST(TextOutFile, OpenRecordIsEndedWhenTheUnitGoes) {
    TempDir dir;
    {
        TextOut out;
        ASSERT_TRUE(out.open((dir / "d.txt").string(), TextOut::Mode::Replace));
        out.write("(A)", {"half"}, false);
        // The move leaves the source closed. The half record is ended when the moved-to unit is
        // destroyed at the end of the block.
        TextOut moved(std::move(out));
        EXPECT_FALSE(out.is_open());
    }
    EXPECT_EQ(dir.read("d.txt"), "half\r\n");
}

TEST(TextOutConsole, RecordsEndInLf) {
    std::ostringstream con;
    TextOut out(con);
    // Console records end in LF alone, unlike the CRLF written to files.
    out.write("(A)", {"Prompt: "}, false);
    out.write("(I2)", {7});
    out.list({"Error", 1.5});
    out.write("(A)", {"tail"}, false);
    // Close ends the open "tail" record but keeps the stream in use.
    EXPECT_TRUE(out.close());
    EXPECT_TRUE(out.is_open());  // the console stays usable
    out.list();
    EXPECT_EQ(con.str(), "Prompt:  7\n Error 1.5\ntail\n\n");
}

TEST(TextInFile, RecordsFormattedReadsAndRewind) {
    TempDir dir;
    // The input mixes CRLF, LF and a final line with no terminator, so each ending is checked as a
    // record boundary.
    dir.write("in.txt", "  12  3.5\r\nabc def\n 1 2 3\nlast");
    TextIn in;
    EXPECT_FALSE(in.open((dir / "missing.txt").string()));
    ASSERT_TRUE(in.open((dir / "in.txt").string()));
    int i = 0;
    double x = 0;
    // I4 reads "  12" and F5.0 reads "  3.5". The .0 does not override the explicit decimal point.
    EXPECT_EQ(in.read("(I4,F5.0)", {i, x}), kReadOk);
    EXPECT_EQ(i, 12);
    EXPECT_DOUBLE_EQ(x, 3.5);  // the CR is not part of the field
    std::string line;
    EXPECT_EQ(in.readline(line), kReadOk);
    EXPECT_EQ(line, "abc def");
    int a[3];
    // The non-advancing I2 takes " 1" and leaves the position at column 3. The next "(2I2)" then
    // reads " 2" and " 3" from the same record.
    EXPECT_EQ(in.read("(I2)", {a[0]}, false), kReadOk);
    EXPECT_EQ(in.read("(2I2)", {a[1], a[2]}), kReadOk);  // continues the open record
    EXPECT_EQ(a[0] * 100 + a[1] * 10 + a[2], 123);
    EXPECT_EQ(in.readline(line), kReadOk);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(in.readline(line), kReadEnd);
    EXPECT_EQ(in.read("(I2)", {i}), kReadEnd);
    in.rewind();
    EXPECT_EQ(in.readline(line), kReadOk);
    EXPECT_EQ(line, "  12  3.5");
    // Reversion takes further records.
    EXPECT_EQ(in.read("(A3)", {line, line}), kReadOk);
    EXPECT_EQ(line, " 1 ");
    // "la" comes from "last". Reversion then finds no record, so kReadEnd is returned while the
    // first item's value stays.
    EXPECT_EQ(in.read("(A2)", {line, line}), kReadEnd);  // "last", then no record
    EXPECT_EQ(line, "la");
    EXPECT_TRUE(in.close());
}

TEST(TextInConsole, ReadsFromStream) {
    // The stream reader also drops the CR of "\r\n", so "Title" arrives without it.
    std::istringstream con("Title\r\n 42\n");
    TextIn in(con);
    std::string t;
    int n = 0;
    EXPECT_EQ(in.read("(A)", {t}), kReadOk);
    EXPECT_EQ(t, "Title");
    EXPECT_EQ(in.read("(I3)", {n}), kReadOk);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(in.read("(I3)", {n}), kReadEnd);
}

TEST(BinaryRecords, LittleEndianPacking) {
    std::vector<unsigned char> b;
    // -2 as a little-endian int32 is FE FF FF FF. 1.5f is 0x3FC00000, so bytes 6 and 7 are C0 and
    // 3F.
    put_i32(b, 0, -2);
    put_f32(b, 4, 1.5f);
    put_f64(b, 8, -0.1);
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[3], 0xFF);
    EXPECT_EQ(b[7], 0x3F);  // 1.5f = 0x3FC00000
    EXPECT_EQ(b[6], 0xC0);
    EXPECT_EQ(get_i32(b, 0), -2);
    EXPECT_EQ(get_f32(b, 4), 1.5f);
    EXPECT_EQ(get_f64(b, 8), -0.1);
    // Reading eight bytes at offset 12 of a 16-byte buffer runs past the end and throws.
    EXPECT_THROW(get_f64(b, 12), std::out_of_range);
}

TEST(BinaryRecords, SequentialRoundTripAndDamage) {
    TempDir dir;
    const std::string p = (dir / "s.bin").string();
    BinaryFile f;
    ASSERT_TRUE(f.open(p, BinaryFile::Mode::Replace));
    std::vector<unsigned char> r1 = {1, 2, 3}, r2;
    EXPECT_TRUE(f.write_record(r1));
    EXPECT_TRUE(f.write_record(r2));
    EXPECT_TRUE(f.close());
    // A 4-byte length word frames each record before and after its data: 4+3+4 = 11 bytes for r1,
    // and 4+0+4 = 8 for the empty r2.
    EXPECT_EQ(quilmo_test::slurp(dir / "s.bin").size(), 11u + 8u);
    const std::string bytes = quilmo_test::slurp(dir / "s.bin");
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\0\0\0", 4));

    ASSERT_TRUE(f.open(p, BinaryFile::Mode::Read));
    std::vector<unsigned char> got;
    EXPECT_EQ(f.read_record(got), 0);
    EXPECT_EQ(got, r1);
    EXPECT_EQ(f.read_record(got), 0);
    EXPECT_TRUE(got.empty());
    // A negative result means a clean end, zero means a record was read, and a positive result
    // means damage.
    EXPECT_LT(f.read_record(got), 0);  // clean end
    EXPECT_FALSE(f.write_record(r1));  // read-only
    f.close();

    // Nine bytes keep the length word and r1's three data bytes but lose its trailing length.
    dir.write("t.bin", bytes.substr(0, 9));  // truncated in the first record's data... and trailer
    ASSERT_TRUE(f.open((dir / "t.bin").string(), BinaryFile::Mode::Read));
    EXPECT_GT(f.read_record(got), 0);
    f.close();
    std::string bad = bytes;
    // Byte 7 opens r1's trailing length word (bytes 7 to 10), so the head and tail lengths no
    // longer agree.
    bad[7] = 9;  // trailing length differs
    dir.write("u.bin", bad);
    ASSERT_TRUE(f.open((dir / "u.bin").string(), BinaryFile::Mode::Read));
    EXPECT_GT(f.read_record(got), 0);
    f.close();
    // The length declares 0x7FFFFFFF bytes while only three follow, and this must be reported as
    // damage.
    dir.write("v.bin", std::string("\xff\xff\xff\x7f", 4) + "abc");  // absurd length
    ASSERT_TRUE(f.open((dir / "v.bin").string(), BinaryFile::Mode::Read));
    EXPECT_GT(f.read_record(got), 0);
    f.close();
    // Two bytes are fewer than the four of a length word.
    dir.write("w.bin", std::string("\x01\0", 2));  // a broken length word
    ASSERT_TRUE(f.open((dir / "w.bin").string(), BinaryFile::Mode::Read));
    EXPECT_GT(f.read_record(got), 0);
}

TEST(BinaryRecords, DirectAccessAndModes) {
    TempDir dir;
    const std::string p = (dir / "d.bin").string();
    BinaryFile f;
    EXPECT_FALSE(f.open(p, BinaryFile::Mode::Read));
    ASSERT_TRUE(f.open(p, BinaryFile::Mode::New));
    // Records are numbered from 1 with a length of 4, so record 2 takes bytes 4 to 7 and can be
    // written before record 1.
    EXPECT_TRUE(f.write_direct(2, 4, {5, 6, 7, 8}));
    EXPECT_TRUE(f.write_direct(1, 4, {1, 2}));  // padded with zero bytes
    // Data longer than the record length is refused, and so is record number 0.
    EXPECT_FALSE(f.write_direct(3, 4, {1, 2, 3, 4, 5}));
    EXPECT_FALSE(f.write_direct(0, 4, {1}));
    std::vector<unsigned char> got;
    EXPECT_TRUE(f.read_direct(2, 4, got));
    EXPECT_EQ(got, (std::vector<unsigned char>{5, 6, 7, 8}));
    EXPECT_TRUE(f.read_direct(1, 4, got));
    EXPECT_EQ(got, (std::vector<unsigned char>{1, 2, 0, 0}));
    // Only records 1 and 2 exist, which gives the 8-byte file checked below.
    EXPECT_FALSE(f.read_direct(3, 4, got));  // past the end
    EXPECT_TRUE(f.close());

    EXPECT_FALSE(f.open(p, BinaryFile::Mode::New));  // exists: untouched
    EXPECT_EQ(quilmo_test::slurp(dir / "d.bin").size(), 8u);
}

// A New file is made under a temporary name and takes its own only when it
// is closed whole: not while it is written, not when the unit goes without
// a close (a stop on the way), and never over a file that took the name
// meanwhile.  Text and binary units alike; after a failed write, see
// Hardening.AFullDiskStopsTheRunWithItsReasonAndLeavesNoFiles.
TEST(NewFiles, TakeTheirNameOnlyWhenClosedWhole) {
    // Each Unit bundles open, write, close and drop for one kind of file, so the same sequence
    // below runs for text and binary.
    struct Unit {
        const char* kind;
        std::function<bool(const std::string&)> open;
        std::function<bool()> write, close;
        std::function<void()> drop;
    };
    std::unique_ptr<TextOut> text;
    std::unique_ptr<BinaryFile> binary;
    // The lambdas capture text and binary by reference. open replaces the held unit, and drop
    // destroys it with no close.
    const std::vector<Unit> units = {
        {"text",
         [&](const std::string& p) {
             return (text = std::make_unique<TextOut>())->open(p, TextOut::Mode::New);
         },
         [&] { return text->write("(A)", {std::string(100000, 'x')}); }, [&] { return text->close(); },
         [&] { text.reset(); }},
        {"binary",
         [&](const std::string& p) {
             return (binary = std::make_unique<BinaryFile>())->open(p, BinaryFile::Mode::New);
         },
         [&] { return binary->write_record(std::vector<unsigned char>(100000, 7)); },
         [&] { return binary->close(); }, [&] { binary.reset(); }},
    };
    for (const Unit& u : units) {
        TempDir dir;
        auto files = [&] {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(dir.path()))
                names.push_back(e.path().filename().string());
            return names;
        };
        const std::string whole = (dir / "whole").string();
        ASSERT_TRUE(u.open(whole)) << u.kind;
        ASSERT_TRUE(u.write()) << u.kind;
        // While the file is being written, only the name from part_name exists, not "whole".
        EXPECT_EQ(files(),
                  std::vector<std::string>{std::filesystem::path(part_name(whole)).filename().string()});
        EXPECT_TRUE(u.close()) << u.kind;
        // A whole close renames the part file, leaving "whole" alone in the directory.
        EXPECT_EQ(files(), std::vector<std::string>{"whole"}) << u.kind;
        const std::size_t size = quilmo_test::slurp(dir / "whole").size();
        EXPECT_GE(size, 100000u) << u.kind;

        ASSERT_TRUE(u.open((dir / "dropped").string()));
        u.write();
        // Destroying an unclosed unit removes its part file, so "dropped" never appears.
        u.drop();
        EXPECT_EQ(files(), std::vector<std::string>{"whole"}) << u.kind;

        ASSERT_TRUE(u.open((dir / "taken").string()));
        u.write();
        // Another file takes the name before the close. The close must fail with EEXIST and leave
        // "precious" unchanged.
        dir.write("taken", "precious");
        // The error is cleared first, so EEXIST can only come from this close.
        clear_io_error();
        EXPECT_FALSE(u.close()) << u.kind;
        EXPECT_EQ(last_io_error(), EEXIST) << u.kind;
        EXPECT_EQ(dir.read("taken"), "precious") << u.kind;
        // "whole" and "taken" account for both files, so the part file was removed as well.
        EXPECT_EQ(files().size(), 2u) << u.kind;
    }
}

}  // namespace
}  // namespace quilmo
