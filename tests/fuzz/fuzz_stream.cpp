// libFuzzer target: the text-stream sinks over a table and its .MB from
// memory (input as fuzz_blob's, BlobInput.h): the SQL dump of each dialect
// and JSON Lines, each into a memory file. Failures must come as the
// program's exceptions, never as a crash, a hang or a read out of bounds; a
// complete PostgreSQL dump has one data line per record with one tab fewer
// than columns, and JSON Lines one line per record with no control byte but
// its line end.
#include "BlobInput.h"

#include "engine/ByteSource.h"
#include "engine/Exceptions.h"
#include "engine/Table.h"
#include "export/ExportRun.h"
#include "export/JsonlSink.h"
#include "export/SqlSink.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace dorvek;

struct TQuietGauge final : TCustomGauge {};

std::string ReadBack(int fd) {
    std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) __builtin_trap();
    return text;
}

void CheckPostgres(const std::string& dump, std::uint64_t records, int columns) {
    const std::size_t copy = dump.find(" FROM stdin;\n");
    if (copy == std::string::npos) return; // a table without columns
    std::size_t at = copy + 13, lines = 0;
    for (;;) {
        const std::size_t end = dump.find('\n', at);
        if (end == std::string::npos) __builtin_trap();
        const std::string_view line(dump.data() + at, end - at);
        if (line == "\\.") break;
        if (std::count(line.begin(), line.end(), '\t') != columns - 1) __builtin_trap();
        if (line.find('\r') != std::string_view::npos) __builtin_trap();
        ++lines;
        at = end + 1;
    }
    if (lines != records) __builtin_trap();
}

void CheckJsonl(const std::string& text, std::uint64_t records) {
    if (static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) != records) __builtin_trap();
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') __builtin_trap();
}

void Run(const fuzz::TBlobInput& input, int format) {
    TTable table;
    OpenForUtf8Stream(table.Options);
    table.Options.Passwords = std::vector<std::string>{"fuzz"};
    table.Options.PasswordPrompt = TPasswordPrompt();
    try {
        table.Open(std::make_unique<TMemorySource>(input.table), "fuzz.db",
                   input.hasMb ? std::make_unique<TMemorySource>(input.mb) : nullptr);
    } catch (const Exception&) {
        return;
    }
    const int fd = ::memfd_create("fuzz_stream", MFD_CLOEXEC);
    if (fd < 0) __builtin_trap();
    TTextWriter out;
    out.Attach(fd);
    std::unique_ptr<TRecordSink> sink;
    if (format < 3) sink = std::make_unique<TSqlSink>(out, TSqlOptions{static_cast<TSqlDialect>(format), true, false});
    else sink = std::make_unique<TJsonlSink>(out, TJsonlOptions{});
    TQuietGauge bar;
    TTableNotes notes;
    bool complete = false;
    try {
        table.First();
        sink->BeginRun();
        WriteTable({"fuzz", "fuzz.db", &table}, *sink, bar, notes);
        sink->EndRun();
        out.Close();
        complete = true;
    } catch (const Exception&) {
        sink->Abort();
    }
    if (complete) {
        const std::string text = ReadBack(fd);
        if (format == static_cast<int>(TSqlDialect::PostgreSql)) CheckPostgres(text, notes.Records, table.FieldCount());
        if (format == 3) CheckJsonl(text, notes.Records);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const dorvek::fuzz::TBlobInput input = dorvek::fuzz::SplitBlobInput(data, size);
    for (int format = 0; format < 4; ++format) Run(input, format);
    return 0;
}
