// Binary records: length-framed sequential records and fixed-length direct
// records, little-endian throughout.
#include "textio/records.h"

#include <climits>
#include <cstring>

#include "textio/format.h"
#include "textio/whole_file.h"

namespace quilmo {

namespace {
// Stores the n low bytes of bits, least significant first. buf grows when offset + n passes its
// end, and any gap is filled with zero bytes.
void put_bytes(std::vector<unsigned char>& buf, std::size_t offset, std::uint64_t bits, int n) {
    if (buf.size() < offset + static_cast<std::size_t>(n)) buf.resize(offset + static_cast<std::size_t>(n));
    for (int b = 0; b < n; ++b) buf[offset + static_cast<std::size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
}
// Reads the bytes back in the same order; at() throws std::out_of_range when buf is too short.
std::uint64_t get_bytes(const std::vector<unsigned char>& buf, std::size_t offset, int n) {
    std::uint64_t bits = 0;
    for (int b = 0; b < n; ++b) bits |= static_cast<std::uint64_t>(buf.at(offset + static_cast<std::size_t>(b))) << (8 * b);
    return bits;
}
}  // namespace

// The cast keeps the two's complement bits, so -1 is stored as FF FF FF FF.
void put_i32(std::vector<unsigned char>& buf, std::size_t offset, std::int32_t v) {
    put_bytes(buf, offset, static_cast<std::uint32_t>(v), 4);
}
// The bit pattern is copied rather than converted, so get_f32 returns exactly the float stored.
void put_f32(std::vector<unsigned char>& buf, std::size_t offset, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put_bytes(buf, offset, bits, 4);
}
void put_f64(std::vector<unsigned char>& buf, std::size_t offset, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    put_bytes(buf, offset, bits, 8);
}
std::int32_t get_i32(const std::vector<unsigned char>& buf, std::size_t offset) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(get_bytes(buf, offset, 4)));
}
float get_f32(const std::vector<unsigned char>& buf, std::size_t offset) {
    const std::uint32_t bits = static_cast<std::uint32_t>(get_bytes(buf, offset, 4));
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}
double get_f64(const std::vector<unsigned char>& buf, std::size_t offset) {
    const std::uint64_t bits = get_bytes(buf, offset, 8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// A New-mode file still open here has part_ set, so close finishes the part file as failed.
BinaryFile::~BinaryFile() {
    failed_ = failed_ || part_;
    close();
}

// Any open file is closed first. New writes to part_name(path) after create_part and discards it
// if fopen fails. Every mode except Read opens with w+b, which truncates.
bool BinaryFile::open(const std::string& path, Mode mode) {
    close();
    if (mode == Mode::New && !create_part(path)) return false;
    f_ = std::fopen(mode == Mode::New ? part_name(path).c_str() : path.c_str(),
                    mode == Mode::Read ? "rb" : "w+b");
    if (!f_) {
        note_io_error();
        if (mode == Mode::New) discard_part(path);
        return false;
    }
    path_ = path;
    // Tells close that the file is a part file that must be passed to finish_part.
    part_ = mode == Mode::New;
    failed_ = false;
    return true;
}

// Closing with nothing open succeeds. finish_part is told of success only when fclose worked and
// no write failed since open.
bool BinaryFile::close() {
    if (!f_) return true;
    bool ok = std::fclose(f_) == 0;
    if (!ok) note_io_error();
    f_ = nullptr;
    if (part_) {
        ok = finish_part(path_, ok && !failed_);
        part_ = false;
    }
    return ok;
}

// Frames the data with its little-endian 32-bit length before and after it, so a 3-byte record
// takes 11 bytes: 03 00 00 00, the data, 03 00 00 00. A failure stays in failed_ until close.
bool BinaryFile::write_record(const std::vector<unsigned char>& data) {
    if (!f_ || data.size() > static_cast<std::size_t>(INT32_MAX)) return false;
    std::vector<unsigned char> len;
    put_i32(len, 0, static_cast<std::int32_t>(data.size()));
    const bool ok = std::fwrite(len.data(), 1, 4, f_) == 4 &&
                    // An empty record has no data pointer to hand to fwrite.
                    (data.empty() || std::fwrite(data.data(), 1, data.size(), f_) == data.size()) &&
                    std::fwrite(len.data(), 1, 4, f_) == 4;
    if (!ok) note_io_error();
    failed_ = failed_ || !ok;
    return ok;
}

// Returns 0 for a record and -1 only when the file ends before a length word begins. Any other
// problem returns 1, including a partial word or a trailing length that differs from the leading
// one.
int BinaryFile::read_record(std::vector<unsigned char>& data) {
    if (!f_) return 1;
    std::vector<unsigned char> word(4);
    const std::size_t got = std::fread(word.data(), 1, 4, f_);
    if (got == 0 && std::feof(f_)) return -1;
    if (got != 4) return 1;
    const std::int32_t len = get_i32(word, 0);
    if (len < 0) return 1;
    // A damaged length word must not make us allocate beyond the file.
    const long here = std::ftell(f_);
    if (here < 0 || std::fseek(f_, 0, SEEK_END) != 0) return 1;
    const long end = std::ftell(f_);
    if (std::fseek(f_, here, SEEK_SET) != 0) return 1;
    // len + 4 covers the data and the trailing length word, so with 11 bytes left len may be at
    // most 7.
    if (static_cast<long>(len) + 4 > end - here) return 1;
    data.resize(static_cast<std::size_t>(len));
    if (std::fread(data.data(), 1, data.size(), f_) != data.size()) return 1;
    if (std::fread(word.data(), 1, 4, f_) != 4 || get_i32(word, 0) != len) return 1;
    return 0;
}

// Records count from 1 and start at byte (n - 1) * reclen, so n = 3 with reclen = 16 writes at
// offset 32. Data longer than reclen is refused.
bool BinaryFile::write_direct(long n, std::size_t reclen, const std::vector<unsigned char>& data) {
    if (!f_ || n < 1 || reclen == 0 || data.size() > reclen) return false;
    std::vector<unsigned char> rec(data);
    rec.resize(reclen, 0);  // a short record is padded with zero bytes
    const bool ok = std::fseek(f_, (n - 1) * static_cast<long>(reclen), SEEK_SET) == 0 &&
                    std::fwrite(rec.data(), 1, reclen, f_) == reclen;
    if (!ok) note_io_error();
    failed_ = failed_ || !ok;
    return ok;
}

// data is resized to reclen before reading, and a record beyond the end of the file makes fread
// come up short and the call return false.
bool BinaryFile::read_direct(long n, std::size_t reclen, std::vector<unsigned char>& data) {
    if (!f_ || n < 1 || reclen == 0) return false;
    data.resize(reclen);
    return std::fseek(f_, (n - 1) * static_cast<long>(reclen), SEEK_SET) == 0 &&
           std::fread(data.data(), 1, reclen, f_) == reclen;
}

}  // namespace quilmo
