#pragma once
// The manifest of a run (--manifest): one JSON object per table, a line each
// (JSON Lines), appended as each table finishes; and the reading of an
// earlier run's manifest, for --resume.

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dorvek::cli {

// One table's line. Its keys, in this order, are the ones the README lists;
// an absent value is null.
struct TManifestEntry {
    std::string Source;   // "source": the table as the run named it
    std::string Target;   // "target": its file, "-" for standard output
    std::string Format;   // "format": padded, csv ...
    std::string Outcome;  // "outcome": converted, salvaged or failed
    std::optional<std::uint64_t> Records;       // "records": written into the target
    std::optional<std::uint64_t> HeaderRecords; // "header_records": the header's count
    std::optional<std::string> Error;           // "error": why it failed, its lines joined by LF
    std::optional<std::vector<std::string>> Losses; // "losses": what salvage lost, a line each
    std::vector<std::string> Warnings;          // "warnings"
    std::optional<std::uint64_t> SourceSize;    // "source_size": bytes
    std::optional<std::string> SourceModified;  // "source_mtime": see FileTimeText
    std::optional<std::uint64_t> TargetSize;    // "target_size": bytes
    std::optional<std::string> TargetSha256;    // "target_sha256": lower-case hexadecimal
    double Seconds = 0;                         // "seconds": the time the table took
};

// The entry as one line of JSON, without its line end, its texts written as
// the house's JSON strings are (JsonString: U+FFFD for what is not UTF-8,
// control characters escaped) and its time with three decimals.
std::string ManifestLine(const TManifestEntry& entry);

// A file's modification time in UTC to the nanosecond, as the manifest keeps
// it: "2024-05-01T12:34:56.123456789Z".
std::string FileTimeText(const timespec& time);

// The SHA-256 of a file's bytes in lower-case hexadecimal; nullopt, with the
// system's error number in error, when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path, int& error);

// Appends lines to a manifest, each in one write as soon as it is given, so
// that a run that is stopped or killed leaves every line it finished.
// Several threads may append at once.
class TManifestWriter {
public:
    // Opens the file for appending, making it when it does not exist. An
    // earlier run cut off inside a line gets that line ended first. Raises
    // Exception (Turkish, naming the file) when it cannot be opened.
    explicit TManifestWriter(const std::string& path);
    ~TManifestWriter();
    TManifestWriter(const TManifestWriter&) = delete;
    TManifestWriter& operator=(const TManifestWriter&) = delete;

    // Appends the line and its line end; false when it could not be written
    // (the system's error is kept in Error, and no later line is written).
    bool Append(const std::string& line);
    int Error() const;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    mutable std::mutex mutex_;
    int error_ = 0;
};

// What an earlier run's manifest says of a table it finished.
struct TFinishedTable {
    std::string Format, Outcome;
    std::optional<std::uint64_t> SourceSize, TargetSize;
    std::optional<std::string> SourceModified;
};

// The tables of an earlier run's manifest, by source and target; where a
// table has several lines, the last counts.
class TResumeList {
public:
    // Reads the manifest; a file that does not exist is an empty list. Lines
    // that are no manifest line (cut off, damaged) are counted in Unreadable
    // and passed over. Raises Exception (Turkish, naming the file) when the
    // file cannot be read.
    static TResumeList Read(const std::string& path);

    const TFinishedTable* Find(const std::string& source, const std::string& target) const;
    std::size_t Unreadable() const { return unreadable_; }

private:
    void Take(const std::string& line);

    std::map<std::string, TFinishedTable> tables_;
    std::size_t unreadable_ = 0;
};

} // namespace dorvek::cli
