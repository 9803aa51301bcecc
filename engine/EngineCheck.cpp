/*
 * Probes an engine through a table of function pointers and turns its failure codes into
 * exceptions. CheckEngine starts the engine, then runs the session, configuration and password
 * calls in pairs, each result passing through CheckEngineResult, before it calls enableStart. A
 * guard created after a successful start balances it with one exit on every way out.
 */
#include "EngineCheck.h"

#include "Exceptions.h"

#include <cstring>
#include <string>

namespace dorvek {

const TEngineEntryPoints& OurEngine() {
    // Filled by position, so the order must match the struct's. Swapping AddPassword and
    // DropPassword would still compile, as their signatures are the same.
    static const TEngineEntryPoints entries = {
        EngineInitialise,    EngineStartSession, EngineCloseSession, EngineOpenConfigList,
        EngineCloseCursor,   EngineAddPassword,  EngineDropPassword, EngineGetErrorInfo,
        EngineGetErrorString, EngineExit,
    };
    return entries;
}

namespace {

// A text of the engine ends at its first zero byte, or at the end of its buffer.
std::string TextOf(const char* buffer) {
    return std::string(buffer, strnlen(buffer, kEngineTextSize));
}

// Shuts the engine down when the check leaves, also while an exception is on its way.
class ShutDownOnExit {
public:
    explicit ShutDownOnExit(const TEngineEntryPoints& engine) : engine_(engine) {}
    // The exit's result is ignored, since throwing from a destructor during unwinding would end
    // the program.
    ~ShutDownOnExit() { engine_.Exit(); }
    ShutDownOnExit(const ShutDownOnExit&) = delete;
    ShutDownOnExit& operator=(const ShutDownOnExit&) = delete;

private:
    const TEngineEntryPoints& engine_;
};

} // namespace

void CheckEngineResult(const TEngineEntryPoints& engine, EngineResult code) {
    // A code of 0x12104 is handled as 0x2104, and 0x10000 counts as success.
    const auto low = static_cast<std::uint16_t>(code & 0xFFFFu);
    if (low == 0) return;

    std::string message;
    EngineErrorInfo info;
    // If GetErrorInfo fills nothing, Code stays 0 and cannot equal the nonzero low, so the code's
    // own text is used.
    std::memset(&info, 0, sizeof info);
    engine.GetErrorInfo(false, &info);
    if (info.Code == low) {
        for (const auto& context : info.Context)
            if (context[0] != 0) message += TextOf(context) + "\n\r";
    } else {
        char text[kEngineTextSize];
        std::memset(text, 0, sizeof text);
        engine.GetErrorString(low, text);
        message = TextOf(text);
    }
    throw Exception(message);
}

void CheckEngine(const TEngineEntryPoints& engine, const std::function<void()>& enableStart) {
    CheckEngineResult(engine, engine.Initialise(kEngineInterfaceVersion, nullptr));

    // Must follow the successful start: a failed one has nothing to shut down.
    ShutDownOnExit shutDown(engine);
    std::string message;
    try {
        SessionHandle session = 0;
        CheckEngineResult(engine, engine.StartSession(kCheckSessionName, &session, nullptr));
        CheckEngineResult(engine, engine.CloseSession(session));
        CursorHandle cursor = 0;
        CheckEngineResult(engine, engine.OpenConfigList(0, 0, 0, kCheckConfigPath, &cursor));
        CheckEngineResult(engine, engine.CloseCursor(&cursor));
        CheckEngineResult(engine, engine.AddPassword(kCheckPassword));
        CheckEngineResult(engine, engine.DropPassword(kCheckPassword));
        // Inside the try, so an exception from the callback also gets the prefix and the shutdown.
        enableStart();
        return;
    } catch (const std::exception& e) {
        message = std::string(kCheckMessagePrefix) + e.what();
    } catch (...) {
        message = std::string(kCheckMessagePrefix) + "Bilinmeyen hata";
    }
    // The description was read while the engine was still running; a successful exit clears the
    // last error.
    throw Exception(message);
}

} // namespace dorvek
