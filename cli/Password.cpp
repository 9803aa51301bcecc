#include "Password.h"

#include "engine/Exceptions.h"
#include "engine/crypto/Crypto.h"
#include "engine/crypto/PasswordCheck.h"
#include "export/DisplayName.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace dorvek::cli {

namespace {

// The longest password a Paradox table can have.
constexpr std::size_t kMaxPassword = 255;
// What is read of a password file at most, in large reads: its first line
// must end within it (a file of no lines, /dev/zero, ends the reading at once).
constexpr std::size_t kPasswordFileCap = 4096;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { if (fd_ >= 0) ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads one line byte by byte from fd into a buffer reserved up front, so no
// copy of it is left behind by a reallocation. Stops at LF; drops a CR before
// it. Returns false at end of input before any byte. Bytes past `limit` are
// read and dropped; `tooLong` tells.
bool ReadSecretLine(int fd, std::string& line, std::size_t limit, bool& tooLong, int& error) {
    line.clear();
    line.reserve(limit + 1);
    tooLong = false;
    error = 0;
    bool any = false;
    char c;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { error = errno; break; }
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        if (line.size() <= limit) line.push_back(c); else tooLong = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) {
        tooLong = true;
        crypto::Wipe(line.data(), line.size());
        line.clear();
    }
    c = 0;
    return any;
}

// The echo setting to put back when a signal ends the program mid-question.
struct termios gSavedTermios;
volatile std::sig_atomic_t gEchoOff = 0;
// Not SIGTSTP: the shell keeps a stopped job's terminal settings and gives them back on fg.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction gOldActions[std::size(kSignals)];

extern "C" void RestoreEchoAndReraise(int sig) {
    if (gEchoOff) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
    gEchoOff = 0;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

class StdinTerminal : public TTerminal {
public:
    // The question goes to the terminal itself, so that it shows also when
    // standard error is sent to a file.
    StdinTerminal() : tty_(::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

    bool IsTerminal() const override { return ::isatty(STDIN_FILENO) == 1; }

    bool SetEcho(bool on) override {
        if (!on) {
            if (gEchoOff) return true;
            if (::tcgetattr(STDIN_FILENO, &gSavedTermios) != 0) return false;
            struct sigaction sa {};
            sa.sa_handler = RestoreEchoAndReraise;
            sigemptyset(&sa.sa_mask);
            for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &sa, &gOldActions[i]);
            struct termios quiet = gSavedTermios;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            gEchoOff = 1;
            // TCSANOW: what was typed ahead of the question stays to be read.
            if (::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
                RestoreHandlers();
                return false;
            }
            return true;
        }
        if (!gEchoOff) return true;
        const bool ok = ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios) == 0;
        RestoreHandlers();
        return ok;
    }

    void Write(std::string_view text) override {
        while (!text.empty()) {
            const ssize_t n = ::write(tty_.get() >= 0 ? tty_.get() : STDERR_FILENO, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    std::optional<std::string> ReadLine() override {
        // Read in place: a short text moved out of a local would leave a copy behind.
        std::optional<std::string> line(std::in_place);
        bool tooLong;
        int error;
        if (!ReadSecretLine(STDIN_FILENO, *line, kMaxPassword, tooLong, error)) return std::nullopt;
        // An over-long answer stays wrong: it cannot be a table's password.
        if (tooLong) line->assign(kMaxPassword + 1, '\0');
        return line;
    }

private:
    FileDescriptor tty_;

    static void RestoreHandlers() {
        gEchoOff = 0;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gOldActions[i], nullptr);
    }
};

} // namespace

void KeepSecretsOutOfCoreDumps() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

namespace {

// Reads the first line of fd into line, at most kPasswordFileCap bytes in
// all, into a buffer reserved up front (no copy is left behind by a
// reallocation). Bytes after the line are wiped. tooLong: no line end within
// the cap, or a line longer than limit.
void ReadFirstLine(int fd, std::string& line, std::size_t limit, bool& tooLong, int& error) {
    line.assign(kPasswordFileCap, '\0');
    std::size_t have = 0, end = std::string::npos;
    error = 0;
    while (have < kPasswordFileCap && end == std::string::npos) {
        const ssize_t n = ::read(fd, line.data() + have, kPasswordFileCap - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0) break;
        const std::size_t lf = line.find('\n', have);
        have += static_cast<std::size_t>(n);
        if (lf < have) end = lf;
    }
    tooLong = end == std::string::npos && have == kPasswordFileCap;
    if (end == std::string::npos) end = have;
    crypto::Wipe(line.data() + end, line.size() - end);
    line.resize(end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > limit) tooLong = true;
    if (tooLong || error != 0) {
        crypto::Wipe(line.data(), line.size());
        line.clear();
    }
}

} // namespace

std::string ReadPasswordFile(const std::string& path) {
    KeepSecretsOutOfCoreDumps();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw Exception("Parola dosyası okunamadı: " + path + ": " + std::strerror(errno));
    std::string line;
    bool tooLong;
    int error;
    ReadFirstLine(fd.get(), line, kMaxPassword, tooLong, error);
    const auto refuse = [&line](const std::string& why) {
        crypto::Wipe(line.data(), line.size());
        throw Exception(why);
    };
    if (error != 0) refuse("Parola dosyası okunamadı: " + path + ": " + std::strerror(error));
    if (tooLong)
        refuse("Parola dosyasının ilk satırı " + std::to_string(kMaxPassword) + " bayttan uzun: " + path);
    if (line.find('\0') != std::string::npos)
        refuse("Parola dosyasının ilk satırında sıfır baytı var; parola yalnız metin olabilir: " + path);
    if (line.empty()) refuse("Parola dosyasının ilk satırı boş: " + path);
    return line;
}

std::unique_ptr<TTerminal> StandardTerminal() {
    return std::make_unique<StdinTerminal>();
}

std::optional<std::string> AskPasswordOnTerminal(TTerminal& terminal, const std::string& tablePath) {
    KeepSecretsOutOfCoreDumps();
    // The echo goes off before the question shows, so that nothing typed at it is seen.
    if (!terminal.SetEcho(false)) throw Exception("Parola sorulamadı: uçbirimin yankısı kapatılamadı.");
    terminal.Write(DisplayName(tablePath) + " tablosunun parolası: ");
    std::optional<std::string> answer = terminal.ReadLine();
    terminal.SetEcho(true);
    terminal.Write("\n");
    return answer;
}

TCliPasswordPrompt::TCliPasswordPrompt(bool havePasswordFile, TTerminal* terminal, bool askingOff)
    : havePasswordFile_(havePasswordFile), terminal_(terminal), askingOff_(askingOff) {}

std::optional<std::string> TCliPasswordPrompt::operator()(const std::string& tablePath) {
    if (havePasswordFile_) {
        hint_.clear();
        throw EDatabaseError("--password-file ile verilen parola " + tablePath + " tablosunu açmıyor.");
    }
    if (!terminal_ || !terminal_->IsTerminal()) {
        // Nothing was asked, so nothing was cancelled: the open fails with this.
        hint_.clear();
        throw EDatabaseError(tablePath + " tablosu parola ile korunuyor ve parola verilmedi: standart girdi bir "
                                         "uçbirim değil. Parolayı bir dosyanın ilk satırına yazıp --password-file "
                                         "DOSYA ile verin ya da komutu bir uçbirimde çalıştırın.");
    }
    if (askingOff_) {
        hint_.clear();
        throw EDatabaseError(tablePath + " tablosu parola ile korunuyor ve parola verilmedi: birden çok tablo aynı "
                                         "anda dönüştürülürken parola sorulmaz. Parolayı bir dosyanın ilk satırına "
                                         "yazıp --password-file DOSYA ile verin ya da --jobs 1 ile çalıştırın.");
    }
    hint_.clear();
    try {
        return AskPasswordOnTerminal(*terminal_, tablePath);
    } catch (const Exception& e) {
        hint_ = e.Message();
        return std::nullopt;
    }
}

TPasswordSession::TPasswordSession(const std::string& passwordFile)
    : terminal_(StandardTerminal()),
      havePasswordFile_(!passwordFile.empty()),
      prompt_(havePasswordFile_, terminal_.get()),
      // Read in place: a short text moved into the member would leave a copy behind.
      password_(passwordFile.empty() ? std::string() : ReadPasswordFile(passwordFile)) {}

TPasswordSession::~TPasswordSession() { crypto::Wipe(password_.data(), password_.size()); }

void TPasswordSession::Apply(TOpenOptions& open) { Apply(open, prompt_); }

void TPasswordSession::Apply(TOpenOptions& open, TCliPasswordPrompt& prompt) const {
    WipePasswords(open);
    open.Passwords.emplace();
    if (!password_.empty()) open.Passwords->push_back(password_);
    open.PasswordPrompt = std::ref(prompt);
}

TCliPasswordPrompt TPasswordSession::TablePrompt(bool mayAsk) const {
    return TCliPasswordPrompt(havePasswordFile_, terminal_.get(), !mayAsk);
}

void TPasswordSession::DropPassword() {
    crypto::Wipe(password_.data(), password_.size());
    password_.clear();
}

void WipePasswords(TOpenOptions& open) {
    if (open.Passwords) crypto::WipeAll(*open.Passwords);
}

} // namespace dorvek::cli
