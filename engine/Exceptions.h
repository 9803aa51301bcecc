#pragma once
// One exception family for every failure of the program. Each carries a
// message that tells the user what went wrong and where.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dorvek {

// The general exception class: the error box shows its message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The silent exception: the error box shows nothing for it.
class EAbort : public Exception {
public:
    explicit EAbort(const std::string& message = "Operation aborted") : Exception(message) {}
};

// A failure of the database engine or the table source (bad file, damaged block, ...).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A value of the current record that cannot be read: a large object whose
// .MB file is missing or damaged. A table opened for salvage reads it as
// blank and reports it instead.
class EValueUnreadable : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Damage found while walking a table's blocks: a broken chain, a block or a
// record cut off by the end of the file, a block whose record count makes no
// sense. Says where as data, so that a caller can pass the place by.
class EDamagedTable : public EDatabaseError {
public:
    EDamagedTable(const std::string& message, std::uint32_t block, std::uint64_t record, std::string what)
        : EDatabaseError(message), Block(block), Record(record), What(std::move(what)) {}
    // The block whose bytes are damaged, from 1; for a link to a block that
    // cannot be followed, the block that holds the link (0: the header's link
    // to the first block).
    std::uint32_t Block;
    // The record, in table order from 1, that could not be reached.
    std::uint64_t Record;
    // What is wrong, without the table's name ("block 3 is cut off by the end of the file").
    std::string What;
};

// A file the engine could not open or read, with what the caller may need to
// say it in its own words.
class EFileSourceError : public EDatabaseError {
public:
    EFileSourceError(const std::string& message, std::string path, int errorCode, std::string what)
        : EDatabaseError(message), Path(std::move(path)), ErrorCode(errorCode), What(std::move(what)) {}
    // The file as it was given.
    std::string Path;
    // The system's errno of the failed call; 0 when the file is there but no
    // regular file.
    int ErrorCode;
    // The reason without the file's name, in English: the system's text for
    // ErrorCode, or "not a regular file".
    std::string What;
};

// A control refused a property value (the gauge's maximum below its minimum, ...).
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A failure of the text writer; ErrorCode is the system's errno of the failed call.
class EInOutError : public Exception {
public:
    EInOutError(const std::string& message, int errorCode) : Exception(message), ErrorCode(errorCode) {}
    int ErrorCode;
};

} // namespace dorvek
