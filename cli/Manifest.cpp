#include "Manifest.h"

#include "SystemError.h"
#include "engine/Exceptions.h"
#include "export/JsonText.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvek::cli {

namespace {

// A line longer than this is no line of ours; it is passed over unread.
constexpr std::size_t kLongestLine = 1 << 20;

// The pieces of a line, each key with its value, in order.
class TLine {
public:
    TLine& Text(const char* key, const std::string& value) { return Raw(key, JsonString(value)); }
    TLine& Text(const char* key, const std::optional<std::string>& value) {
        return Raw(key, value ? JsonString(*value) : "null");
    }
    TLine& Count(const char* key, const std::optional<std::uint64_t>& value) {
        return Raw(key, value ? std::to_string(*value) : "null");
    }
    TLine& Texts(const char* key, const std::optional<std::vector<std::string>>& values) {
        if (!values) return Raw(key, "null");
        std::string list = "[";
        for (const std::string& value : *values) list += (list.size() > 1 ? "," : "") + JsonString(value);
        return Raw(key, list + "]");
    }
    TLine& Raw(const char* key, const std::string& value) {
        text_ += (text_.empty() ? "{\"" : ",\"") + std::string(key) + "\":" + value;
        return *this;
    }
    std::string Done() const { return text_ + "}"; }

private:
    std::string text_;
};

bool WriteAll(int fd, const std::string& text, int& error) {
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Refusal(const std::string& what, const std::string& path, int error) {
    return what + ": " + path + ": " + SystemErrorText(error);
}

std::optional<std::uint64_t> Count(const nlohmann::json& line, const char* key) {
    const auto found = line.find(key);
    if (found == line.end() || !found->is_number_unsigned()) return std::nullopt;
    return found->get<std::uint64_t>();
}

std::optional<std::string> Text(const nlohmann::json& line, const char* key) {
    const auto found = line.find(key);
    if (found == line.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string Key(const std::string& source, const std::string& target) { return source + '\0' + target; }

} // namespace

std::string ManifestLine(const TManifestEntry& e) {
    // Milliseconds are enough for a time taken.
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", e.Seconds);
    return TLine()
        .Text("source", e.Source)
        .Text("target", e.Target)
        .Text("format", e.Format)
        .Text("outcome", e.Outcome)
        .Count("records", e.Records)
        .Count("header_records", e.HeaderRecords)
        .Text("error", e.Error)
        .Texts("losses", e.Losses)
        .Texts("warnings", e.Warnings)
        .Count("source_size", e.SourceSize)
        .Text("source_mtime", e.SourceModified)
        .Count("target_size", e.TargetSize)
        .Text("target_sha256", e.TargetSha256)
        .Raw("seconds", seconds)
        .Done();
}

std::string FileTimeText(const timespec& time) {
    std::tm utc {};
    ::gmtime_r(&time.tv_sec, &utc);
    char seconds[40];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s.%09ldZ", seconds, static_cast<long>(time.tv_nsec));
    return text;
}

std::optional<std::string> FileSha256(const std::string& path, int& error) {
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = digest && EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 20);
    while (ok) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        ok = EVP_DigestUpdate(digest.get(), buffer.data(), static_cast<std::size_t>(n)) == 1;
    }
    ::close(fd);
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (error != 0 || !ok || EVP_DigestFinal_ex(digest.get(), sum, &length) != 1) {
        if (error == 0) error = EIO;
        return std::nullopt;
    }
    std::string hex;
    for (unsigned i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", sum[i]);
        hex += pair;
    }
    return hex;
}

TManifestWriter::TManifestWriter(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw Exception(Refusal("Manifest dosyası açılamadı", path, errno));
    // A line cut off by an earlier run that was killed is ended, so that the
    // next one does not run into it.
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        char last = '\n';
        if (reader >= 0) {
            if (::pread(reader, &last, 1, st.st_size - 1) != 1) last = '\n';
            ::close(reader);
        }
        int error = 0;
        if (last != '\n' && !WriteAll(fd_, "\n", error)) {
            ::close(fd_);
            throw Exception(Refusal("Manifest dosyası yazılamadı", path, error));
        }
    }
}

TManifestWriter::~TManifestWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool TManifestWriter::Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (error_ != 0) return false;
    return WriteAll(fd_, line + "\n", error_);
}

int TManifestWriter::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

TResumeList TResumeList::Read(const std::string& path) {
    TResumeList list;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return list;
        throw Exception(Refusal("Manifest dosyası okunamadı", path, errno));
    }
    std::string line;
    bool tooLong = false;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            throw Exception(Refusal("Manifest dosyası okunamadı", path, error));
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[static_cast<std::size_t>(i)];
            if (c != '\n') {
                if (line.size() < kLongestLine) line += c;
                else tooLong = true;
                continue;
            }
            if (tooLong) ++list.unreadable_;
            else if (!line.empty()) list.Take(line);
            line.clear();
            tooLong = false;
        }
    }
    ::close(fd);
    // A last line without its end was cut off while it was written.
    if (tooLong || !line.empty()) ++list.unreadable_;
    return list;
}

void TResumeList::Take(const std::string& text) {
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    const std::optional<std::string> source = line.is_object() ? Text(line, "source") : std::nullopt;
    const std::optional<std::string> target = source ? Text(line, "target") : std::nullopt;
    const std::optional<std::string> outcome = target ? Text(line, "outcome") : std::nullopt;
    if (!outcome) {
        ++unreadable_;
        return;
    }
    TFinishedTable& table = tables_[Key(*source, *target)];
    table.Format = Text(line, "format").value_or("");
    table.Outcome = *outcome;
    table.SourceSize = Count(line, "source_size");
    table.SourceModified = Text(line, "source_mtime");
    table.TargetSize = Count(line, "target_size");
}

const TFinishedTable* TResumeList::Find(const std::string& source, const std::string& target) const {
    const auto found = tables_.find(Key(source, target));
    return found == tables_.end() ? nullptr : &found->second;
}

} // namespace dorvek::cli
