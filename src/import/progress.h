// Progress of a long step of the import on the console.  A step that ends
// within a few seconds says nothing; a longer one says every few seconds
// how far it is, so that a large data set is not mistaken for a hang.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace quilmo {

class Progress {
public:
    // `what` names the step and the things counted ("structure factors of
    // the model"); `total` is their number.  A null stream says nothing.
    // The first line comes after `quiet`, the others `interval` apart.
    Progress(std::ostream* out, std::string what, std::size_t total,
             std::chrono::milliseconds quiet = std::chrono::seconds(3),
             std::chrono::milliseconds interval = std::chrono::seconds(5));
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` of the total are done; cheap enough to call for each.
    void at(std::size_t done) {
        if (out_ && ++calls_ % 64 == 0) report(done);
    }

private:
    void report(std::size_t done);

    std::ostream* out_;
    std::string what_;
    std::size_t total_, calls_ = 0;
    std::chrono::milliseconds interval_;
    std::chrono::steady_clock::time_point start_, next_;
    bool told_ = false;
};

}  // namespace quilmo
