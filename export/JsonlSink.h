#pragma once
// JSON Lines: a record sink that writes one JSON object per record, one line
// each (LF), keys in field order.
//
// Values by type: integers and floats as JSON numbers (a float as the
// shortest text that reads back as the same double; NaN and infinities, which
// JSON has no number for, as null and counted), BCD as a string of its exact
// digits, logical as true or false, dates, times and time stamps as strings
// in the csv layout's ISO forms, text as strings, binaries as strings in
// base64 or hexadecimal; a blank value as null.

#include "CsvValueText.h"
#include "RecordSink.h"
#include "TextStreamSink.h"
#include "TextWriter.h"

#include <string>
#include <vector>

namespace dorvek {

struct TJsonlOptions {
    // Bytes, BLOB, OLE and graphic values in base64 or hexadecimal; Omit
    // leaves the keys of BLOB, OLE and graphic fields out of every object
    // (Bytes fields are then base64).
    TBinaryText Binary = TBinaryText::Base64;
};

// The tables' open options: OpenForUtf8Stream (TextStreamSink.h).
class TJsonlSink final : public TRecordSink {
public:
    // Writes through out into target, which BeginRun opens and EndRun
    // commits; without a target the caller opens out before BeginRun and
    // closes it after EndRun.
    TJsonlSink(TTextWriter& out, TJsonlOptions options, TTextTarget* target = nullptr);
    // With a writer of its own, into the target (a format's row).
    TJsonlSink(std::unique_ptr<TTextTarget> target, TJsonlOptions options);
    ~TJsonlSink() override;

    void BeginRun() override { buffer_.Open(); }
    void BeginTable(const TSinkTable& table) override;
    void Record() override;
    void EndTable(TTableNotes& notes) override;
    // Everything still in the buffer goes out; the target takes its place.
    void EndRun() override;
    // What the buffer still holds is dropped and the target taken back.
    void Abort() noexcept override;
    std::string PendingFile() const override { return buffer_.PendingFile(); }

private:
    struct TColumn;

    TStreamBuffer buffer_;
    TJsonlOptions options_;
    std::string shownSource_;
    std::vector<TColumn> columns_;
    TLostValues lost_;
};

} // namespace dorvek
