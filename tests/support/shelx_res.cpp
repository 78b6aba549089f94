/*
 * Reads the text of a SHELX .res file in two passes. The first pass joins physical lines into
 * cards: a trailing " =" is cut, and the next line is appended to the card. The second pass splits
 * each card into words and dispatches on the first word to fill a ResFile. Any first word that is
 * not a known instruction is read as an atom, or as a Q-peak when it starts with Q. Problems never
 * stop the read; they go into r.error, where some checks keep an earlier message and others
 * overwrite it.
 */
#include "support/shelx_res.h"

#include <sstream>

#include "support/e2e.h"

namespace quilmo_test {

namespace {

// Splits on runs of whitespace, so leading, trailing and repeated blanks give no empty words, and
// an all-blank card gives an empty vector.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

}  // namespace

ResFile read_res(const std::string& text) {
    ResFile r;
    std::vector<std::string> cards;
    bool continued = false;
    for (const std::string& line : lines_of(text)) {
        if (line.size() > 80 && r.error.empty()) r.error = "longer than 80 characters: " + line;
        std::string body = line;
        // For example, "SFAC C =" followed by " H" has its two end characters cut and then gains a
        // blank plus " H", which gives the card "SFAC C  H".
        const bool goes_on = body.size() >= 2 && body.compare(body.size() - 2, 2, " =") == 0;
        if (goes_on) body.resize(body.size() - 2);
        if (continued) {
            if (body.empty() || body[0] != ' ') r.error = "a continuation line must start with a blank";
            // The text is appended even when the blank rule fails, so the card still parses.
            // cards.back() exists here because continued is only set after an earlier line pushed
            // a card.
            cards.back() += " " + body;
        } else {
            cards.push_back(body);
        }
        // A continuation line that itself ends in " =" chains on to the next line.
        continued = goes_on;
    }
    for (const std::string& card : cards) {
        const std::vector<std::string> w = words(card);
        if (w.empty()) continue;
        const std::string& k = w[0];
        try {
            if (k == "TITL") {
                // Takes the raw card from column 5, so the inner spacing of the title survives.
                r.title = card.size() > 5 ? card.substr(5) : "";
            } else if (k == "CELL") {
                // The wavelength comes first and the six cell values sit in w[2] to w[7]. A
                // missing word makes at() throw, which is caught below.
                r.wavelength = std::stod(w.at(1));
                for (int i = 0; i < 6; ++i)
                    r.cell[static_cast<std::size_t>(i)] = std::stod(w.at(static_cast<std::size_t>(i) + 2));
            } else if (k == "ZERR") {
                r.z = std::stod(w.at(1));
                // Z is stored before the word count is checked, so a short ZERR still sets z while
                // recording an error.
                if (w.size() != 8) r.error = "ZERR needs Z and six uncertainties";
            } else if (k == "LATT") {
                r.latt = std::stoi(w.at(1));
            } else if (k == "SYMM") {
                r.symm.push_back(card.substr(5));
            } else if (k == "SFAC") {
                r.sfac.assign(w.begin() + 1, w.end());
            } else if (k == "UNIT") {
                for (std::size_t i = 1; i < w.size(); ++i) r.unit.push_back(std::stod(w[i]));
            } else if (k == "HKLF") {
                // Only a literal "4" sets hklf4. A missing argument throws.
                r.hklf4 = w.at(1) == "4";
            } else if (k == "END") {
                r.end = true;
            } else {
                // A strict reader: the model ends at END, and only Q-peaks follow it.
                const bool q = k[0] == 'Q' || k[0] == 'q';
                // q != r.end catches both wrong orders: a Q-peak before END, or a non-Q card after
                // it.
                if (q != r.end && r.error.empty())
                    r.error = (q ? "Q-peaks amidst atoms: " : "an atom after END: ") + card;
                if (k.size() > 4) r.error = "label longer than 4 characters: " + k;
                ResAtom a;
                a.label = k;
                a.sfac = std::stoi(w.at(1));
                for (int i = 0; i < 3; ++i)
                    a.x[static_cast<std::size_t>(i)] = std::stod(w.at(static_cast<std::size_t>(i) + 2));
                a.sof = std::stod(w.at(5));
                a.u = std::stod(w.at(6));
                if (w.size() > 7) a.height = std::stod(w[7]);
                // SFAC numbers are 1-based indices into the SFAC list read so far, so SFAC must
                // come before the atoms. An atom out of range is still stored.
                if (a.sfac < 1 || a.sfac > static_cast<int>(r.sfac.size()))
                    r.error = "SFAC number out of range: " + card;
                (q ? r.qpeaks : r.atoms).push_back(a);
            }
        } catch (const std::exception&) {
            // A failed stod or stoi, or an at() past the end, lands here and overwrites any
            // earlier error. The atom is dropped because the push comes last.
            r.error = "unreadable card: " + card;
        }
    }
    // Checked once after all cards, so it also catches an SFAC with no UNIT at all.
    if (r.sfac.size() != r.unit.size() && r.error.empty()) r.error = "SFAC and UNIT differ in length";
    return r;
}

}  // namespace quilmo_test
