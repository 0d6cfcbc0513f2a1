/*
 * Rewrites one status line in place after a carriage return. The public calls change counters
 * under the mutex and hand over to draw, which composes the line from whatever counters are set;
 * erase blanks what the last draw left. Both share shownLength_, the bytes of text now on the
 * terminal, where zero means nothing is shown, so other output has to pass through around to stay
 * clear of the line.
 */
#include "cli/Progress.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "mapping/OutputFile.h"

namespace cartolux::cli {

namespace {

// Screens come fast; the line is drawn again at most this often.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

bool dumbTerminal() {
    const char* term = std::getenv("TERM");
    return term && std::string_view(term) == "dumb";
}

// `text` cut to fit `columns`, never inside a UTF-8 letter.
std::string fitted(std::string text, std::size_t columns) {
    // A text of exactly `columns` bytes is cut too, so the last column stays free and the terminal
    // does not wrap: 80 bytes at 80 columns become at most 79.
    if (columns == 0 || text.size() < columns) return text;
    std::size_t end = columns - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

bool progressWanted(const std::ostream& err, bool quiet) {
    return !quiet && &err == &std::cerr && standardErrorIsTerminal() && !dumbTerminal();
}

Progress::Progress(std::ostream& err, std::string_view command, std::size_t pictures, bool quiet,
                   std::chrono::milliseconds delay)
    : err_(err),
      start_("cartolux-cli " + std::string(command) + ": "),
      pictures_(pictures),
      enabled_(progressWanted(err, quiet)),
      begun_(std::chrono::steady_clock::now()),
      delay_(delay) {
    const std::lock_guard lock(mutex_);
    if (enabled_ && pictures_ > 0) draw(true);
}

Progress::~Progress() {
    const std::lock_guard lock(mutex_);
    erase();
}

// `write` runs with the mutex held, so it must not call back into this object: the mutex is not
// recursive, and the call would deadlock.
void Progress::around(const std::function<void()>& write, bool pictureDone) {
    const std::lock_guard lock(mutex_);
    const bool wasShown = shownLength_ > 0;
    erase();
    write();
    if (pictureDone) ++picturesDone_;
    // A single picture's line comes back only if it was showing, so this forced draw cannot bypass
    // the delay.
    if (enabled_ && (wasShown || pictures_ > 0)) draw(true);
}

void Progress::screenDrawn(const std::string& picture, int done, int total) {
    if (!enabled_) return;
    const std::lock_guard lock(mutex_);
    picture_ = picture;
    screensDone_ = done;
    screenCount_ = total;
    draw(false);
}

void Progress::tileWritten() {
    if (!enabled_) return;
    const std::lock_guard lock(mutex_);
    ++tiles_;
    draw(false);
}

void Progress::draw(bool force) {
    const auto now = std::chrono::steady_clock::now();
    // A skipped draw loses no count: the callers have stored their numbers already, and the next
    // draw shows them.
    if (!force && (now - lastDrawn_ < kRedrawInterval || now - begun_ < delay_)) return;
    lastDrawn_ = now;
    std::string line = start_;
    if (pictures_ > 0)
        line += std::to_string(picturesDone_) + " of " + std::to_string(pictures_) + " pictures";
    if (screenCount_ > 0 && !picture_.empty()) {
        if (pictures_ > 0) line += "; ";
        line += picture_ + ": screen " + std::to_string(screensDone_) + " of " +
                std::to_string(screenCount_);
    }
    if (tiles_ > 0)
        line += (pictures_ > 0 ? "; " : "") + std::to_string(tiles_) +
                (tiles_ == 1 ? " tile written" : " tiles written");
    const int columns = terminalColumns(true);
    line = fitted(line, columns > 0 ? static_cast<std::size_t>(columns) : 80);
    const std::size_t length = line.size();
    // Spaces over what is left of a longer line before.
    if (length < shownLength_) line.append(shownLength_ - length, ' ');
    err_ << '\r' << line;
    // After padding, the text is written again to bring the cursor back behind it: going from 60
    // to 52 bytes adds 8 spaces, then repeats the 52.
    if (line.size() > length) err_ << '\r' << line.substr(0, length);
    err_.flush();
    shownLength_ = length;
}

void Progress::erase() {
    if (shownLength_ == 0) return;
    err_ << '\r' << std::string(shownLength_, ' ') << '\r';
    err_.flush();
    shownLength_ = 0;
}

RunProgressMaker progressLine(std::ostream& err, std::string_view command, bool quiet) {
    // The command is copied because the maker may outlive the view's text; `err` is held by
    // reference and must outlive the maker and its lines.
    return [&err, command = std::string(command), quiet](std::size_t pictures) {
        return std::make_unique<Progress>(err, command, pictures, quiet);
    };
}

}  // namespace cartolux::cli
