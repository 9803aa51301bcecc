#include "RunProgress.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dorvek::cli {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

std::string TimeLeft(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    if (s < 60) return "~" + std::to_string(s) + " sn";
    if (s < 3600) return "~" + std::to_string(s / 60) + " dk " + std::to_string(s % 60) + " sn";
    return "~" + std::to_string(s / 3600) + " sa " + std::to_string(s / 60 % 60) + " dk";
}

// Cut to at most room characters (UTF-8 letters count once).
std::string Cut(const std::string& text, std::size_t room) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == room) return text.substr(0, i);
    }
    return text;
}

std::size_t TerminalWidth() {
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

} // namespace

std::string ProgressText(const TProgressFacts& facts, std::size_t width) {
    std::string text = std::to_string(facts.TablesDone) + "/" + std::to_string(facts.Tables) + " tablo, " +
                       std::to_string(facts.Records) + " kayıt";
    if (facts.SecondsLeft) text += ", kalan " + TimeLeft(*facts.SecondsLeft);
    for (std::size_t i = 0; i < facts.Converting.size(); ++i) text += (i == 0 ? ": " : ", ") + facts.Converting[i];
    return Cut(text, width > 1 ? width - 1 : 0);
}

TRunProgress::TRunProgress(bool visible, std::size_t tables, std::uint64_t bytes, unsigned slots)
    : visible_(visible), tables_(tables), bytes_(bytes), slots_(slots) {}

void TRunProgress::Started(unsigned slot, const std::string& shownName, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    slots_.at(slot) = {true, shownName, bytes, 0, 0};
}

void TRunProgress::Advanced(unsigned slot, int record, int of) {
    std::lock_guard lock(mutex_);
    TSlot& s = slots_.at(slot);
    s.Record = record;
    s.Of = of;
}

void TRunProgress::Finished(unsigned slot, std::uint64_t records) {
    std::lock_guard lock(mutex_);
    TSlot& s = slots_.at(slot);
    ++tablesDone_;
    bytesDone_ += s.Bytes;
    records_ += records;
    s = {};
}

void TRunProgress::Passed(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    ++tablesDone_;
    bytesDone_ += bytes;
}

TProgressFacts TRunProgress::Facts(std::chrono::steady_clock::time_point now) const {
    TProgressFacts facts;
    facts.TablesDone = tablesDone_;
    facts.Tables = tables_;
    facts.Records = records_;
    double bytesDone = static_cast<double>(bytesDone_);
    for (const TSlot& s : slots_) {
        if (!s.Busy) continue;
        facts.Converting.push_back(s.Name);
        facts.Records += static_cast<std::uint64_t>(s.Record > 0 ? s.Record : 0);
        if (s.Of > 0) bytesDone += static_cast<double>(s.Bytes) * s.Record / s.Of;
    }
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // A second of the run and some bytes done before there is anything to go by.
    if (elapsed >= 1 && bytesDone > 0)
        facts.SecondsLeft = elapsed * (static_cast<double>(bytes_) - bytesDone) / bytesDone;
    return facts;
}

void TRunProgress::Draw(bool force) {
    if (!visible_) return;
    const auto now = std::chrono::steady_clock::now();
    std::string text;
    {
        std::lock_guard lock(mutex_);
        if (!force && drawn_ && now - drawnAt_ < kRedrawEvery) return;
        drawnAt_ = now;
        drawn_ = true;
        text = ProgressText(Facts(now), TerminalWidth());
    }
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}

void TRunProgress::Clear() {
    std::lock_guard lock(mutex_);
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

} // namespace dorvek::cli
