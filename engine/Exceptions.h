#pragma once
// One exception family for every failure of the program. Each carries a
// message that tells the user what went wrong and where.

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
