// Text units: files and the console as carriers of formatted records.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "textio/format.h"
#include "textio/format_program.h"
#include "textio/stop.h"
#include "textio/whole_file.h"

namespace quilmo {

namespace {
// True when access() finds the path with F_OK; only the Old mode of open uses it, so an Old unit
// never creates a file.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
}  // namespace

namespace {
// The errno of the most recent noted failure, 0 after clear_io_error; it is one value shared by
// every unit, so a later failure overwrites an earlier reason.
int g_io_error = 0;
}  // namespace

int last_io_error() { return g_io_error; }
void clear_io_error() { g_io_error = 0; }
// Streams need not set errno when they fail, so EIO is taken when errno is 0 and a noted failure
// never reads as no error.
void note_io_error() { g_io_error = errno != 0 ? errno : EIO; }

TextOut::TextOut(std::ostream& console) : os_(&console), eol_("\n") {}

TextOut::TextOut(TextOut&& o) noexcept
    : file_(std::move(o.file_)),
      os_(o.os_),
      eol_(std::move(o.eol_)),
      path_(std::move(o.path_)),
      pending_(o.pending_),
      stop_(o.stop_),
      part_(o.part_),
      failed_(o.failed_) {
    // The moved-from unit is left without a stream and without a temporary file, so its
    // destructor's close returns at once and only the new owner finishes the file.
    o.os_ = nullptr;
    o.pending_ = false;
    o.part_ = false;
}

TextOut& TextOut::operator=(TextOut&& o) noexcept {
    if (this != &o) {
        // The unit held before is closed first, so its open line is ended and a New file it wrote
        // is published or discarded before its state is overwritten.
        close();
        file_ = std::move(o.file_);
        os_ = o.os_;
        eol_ = std::move(o.eol_);
        path_ = std::move(o.path_);
        pending_ = o.pending_;
        stop_ = o.stop_;
        part_ = o.part_;
        failed_ = o.failed_;
        o.os_ = nullptr;
        o.pending_ = false;
        o.part_ = false;
    }
    return *this;
}

// A destructor must not throw: a unit closed on the way out of a stop (or
// at the end of its scope) reports nothing more.  A New file that was not
// closed on purpose is left unfinished, and so never takes its name.
TextOut::~TextOut() {
    stop_ = false;
    failed_ = failed_ || part_;
    close();
}

void TextOut::stop_writing() {
    const int reason = last_io_error();
    // Clearing stop_ before the throw makes a later close or check of this unit report through its
    // return value instead of throwing again.
    stop_ = false;
    throw RunStop("Error! Cannot write the file " + path_ + ": " +
                  (reason != 0 ? std::strerror(reason) : "write failed"));
}

bool TextOut::open(const std::string& path, Mode mode) {
    close();
    std::ios::openmode om = std::ios::binary | std::ios::out;
    switch (mode) {
        case Mode::Append:
            om |= std::ios::app;
            break;
        case Mode::Old:
            // Old requires an existing file and appends to it; Append alone lets the stream create
            // a missing one.
            if (!exists(path)) return false;
            om |= std::ios::app;
            break;
        case Mode::New:
            // create_part refuses a path that exists and makes the empty temporary file, which the
            // append-mode stream then opens and writes into.
            if (!create_part(path)) return false;
            om |= std::ios::app;
            break;
        case Mode::Replace:
            om |= std::ios::trunc;
            break;
    }
    auto f = std::make_unique<std::ofstream>(mode == Mode::New ? part_name(path) : path, om);
    if (!f->is_open()) {
        note_io_error();
        // The temporary file made by create_part is removed when the stream cannot open it.
        if (mode == Mode::New) discard_part(path);
        return false;
    }
    file_ = std::move(f);
    os_ = file_.get();
    // Files end their lines with CR LF; the console keeps the "\n" set by its constructor.
    eol_ = "\r\n";
    path_ = path;
    pending_ = false;
    stop_ = false;
    part_ = mode == Mode::New;
    failed_ = false;
    return true;
}

bool TextOut::close() {
    if (!os_) return true;
    // A record left open by a non-advancing write gets its line end before the flush.
    if (pending_) *os_ << eol_;
    pending_ = false;
    bool ok = os_->flush().good();
    // Only a file failure is noted; a console whose flush fails just returns false.
    if (!ok && file_) note_io_error();
    if (file_) {
        file_->close();
        // The reason is noted only when the flush succeeded, so the errno of a flush failure is
        // not overwritten by the close.
        if (ok && file_->fail()) note_io_error();
        ok = ok && !file_->fail();
        file_.reset();
        os_ = nullptr;
        if (part_) {
            // The temporary file takes its name only when flush, close and every earlier write
            // succeeded; otherwise finish_part removes it and returns false.
            ok = finish_part(path_, ok && !failed_);
            part_ = false;
        }
        // The stream and the temporary file are already gone here, so a RunStop from stop_writing
        // leaves the unit closed.
        if (!ok && stop_) stop_writing();
    }
    return ok;  // the console stays usable
}

bool TextOut::write(std::string_view format, const FmtItems& items, bool advance) {
    if (!os_) return false;
    *os_ << fformat(format, items, advance, eol_);
    // pending_ marks a record left open by advance false, so that close adds its line end; each
    // later write sets it anew.
    pending_ = !advance;
    return checked();
}

bool TextOut::list(const FmtItems& items) {
    if (!os_) return false;
    *os_ << flist(items) << eol_;
    pending_ = false;
    return checked();
}

bool TextOut::raw(std::string_view text) {
    if (!os_) return false;
    *os_ << text;
    // raw leaves pending_ as it was, so text written after a non-advancing write joins that open
    // record.
    return checked();
}

bool TextOut::checked() {
    if (os_->good()) return true;
    // A console failure returns false and is not recorded; a file failure marks failed_, which
    // keeps a New file from taking its name at close, and throws RunStop when stop_ is set.
    if (!file_) return false;
    failed_ = true;
    note_io_error();
    if (stop_) stop_writing();
    return false;
}

void TextOut::flush() {
    if (!os_) return;
    os_->flush();
    // Only a file's flush is checked; a console flush failure goes unreported.
    if (file_) checked();
}

bool TextOut::good() const { return os_ && os_->good(); }

TextIn::TextIn(std::istream& console) : is_(&console) {}

TextIn::TextIn(TextIn&& o) noexcept
    : file_(std::move(o.file_)), is_(o.is_), record_(std::move(o.record_)), pos_(o.pos_),
      open_record_(o.open_record_) {
    o.is_ = nullptr;
    o.open_record_ = false;
}

TextIn& TextIn::operator=(TextIn&& o) noexcept {
    if (this != &o) {
        // The current file is not closed explicitly: assigning file_ destroys the stream it held.
        file_ = std::move(o.file_);
        is_ = o.is_;
        record_ = std::move(o.record_);
        pos_ = o.pos_;
        open_record_ = o.open_record_;
        o.is_ = nullptr;
        o.open_record_ = false;
    }
    return *this;
}

TextIn::~TextIn() = default;

bool TextIn::open(const std::string& path) {
    close();
    auto f = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!f->is_open()) return false;
    file_ = std::move(f);
    is_ = file_.get();
    return true;
}

bool TextIn::close() {
    // A console unit keeps its stream, since only an owned file is released; close always returns
    // true.
    open_record_ = false;
    if (file_) {
        file_->close();
        file_.reset();
        is_ = nullptr;
    }
    return true;
}

void TextIn::rewind() {
    open_record_ = false;
    if (!is_) return;
    // The flags left by reaching end of file are cleared first, otherwise the seek would fail and
    // later reads would stop at once.
    is_->clear();
    is_->seekg(0);
}

int TextIn::readline(std::string& line) {
    // Any direct line read drops a record left open by read, so the next read starts on a fresh
    // line.
    open_record_ = false;
    if (!is_) return kReadError;
    if (!std::getline(*is_, line)) {
        if (is_->bad()) return kReadError;
        return kReadEnd;
    }
    // One trailing CR is dropped so CR LF files read like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return kReadOk;
}

namespace {
// Hands fmt::read_items further lines when a format needs another record; each line is read into
// TextIn's record_, so the last line read survives for a later non-advancing read.
class StreamRecords final : public fmt::RecordSource {
public:
    StreamRecords(TextIn& in, std::string& record) : in_(in), record_(record) {}
    bool next() override {
        if (in_.readline(record_) != kReadOk) return false;
        rec = record_;
        pos = 0;
        return true;
    }

private:
    TextIn& in_;
    std::string& record_;
};
}  // namespace

int TextIn::read(std::string_view format, const ReadTargets& targets, bool advance) {
    const fmt::Program& p = fmt::compile(format);
    StreamRecords src(*this, record_);
    // A record left open continues at its saved position; otherwise a fresh line is read, and
    // kReadEnd or kReadError from readline returns before any item is read.
    if (open_record_) {
        src.rec = record_;
        src.pos = pos_;
    } else {
        const int rc = readline(record_);
        if (rc != kReadOk) return rc;
        src.rec = record_;
        src.pos = 0;
    }
    const int rc = fmt::read_items(p, src, targets);
    // The record stays open only after a successful read with advance false; pos_ is taken from
    // src, which may by now be on a later line fetched by next().
    open_record_ = !advance && rc == kReadOk;
    pos_ = src.pos;
    return rc;
}

}  // namespace quilmo
