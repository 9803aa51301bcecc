#pragma once
// The engine's entry points: the calls a program makes to start the engine, run a
// session, read the engine's configuration and manage the session's passwords.
// Every call returns a result code of which only the low 16 bits count; 0 is
// success. Texts are zero-terminated single-byte strings; handles are opaque
// 32-bit values. No Qt here.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvek {

using EngineResult = std::uint32_t;
using SessionHandle = std::uint32_t;
using CursorHandle = std::uint32_t;
using ConfigHandle = std::uint32_t;

// The interface version this engine speaks.
inline constexpr std::uint16_t kEngineInterfaceVersion = 400;
// Size of every text buffer exchanged with the engine, terminating zero included.
inline constexpr int kEngineTextSize = 128;

// Result codes of our engine. Callers only ever compare with 0; the numbers are
// ours and the texts come from EngineGetErrorString.
enum EngineError : std::uint16_t {
    engOk = 0,
    engNotInitialised = 0x2101,
    engUnknownVersion = 0x2102,
    engInvalidParameter = 0x2103,
    engInvalidHandle = 0x2104,
    engConfigPathNotFound = 0x2105,
    engPasswordNotInSession = 0x2106,
    engTooManySessions = 0x2107,
};

// The error information of the last call: 642 bytes, laid out as the engine's
// callers expect (16-bit code, a text, four context texts).
#pragma pack(push, 1)
struct EngineErrorInfo {
    std::uint16_t Code;
    char Message[kEngineTextSize];
    char Context[4][kEngineTextSize];
};
#pragma pack(pop)
static_assert(sizeof(EngineErrorInfo) == 642, "the error record is 642 bytes");

// Starts the engine. version must be kEngineInterfaceVersion; env must be null
// (there is no environment record). Calls nest: each needs its EngineExit.
EngineResult EngineInitialise(std::uint16_t version, const void* env);
// Opens a named session and makes it current; netDir must be null or empty.
EngineResult EngineStartSession(const char* name, SessionHandle* session, const char* netDir);
// Closes a session opened by EngineStartSession; the default session is current again.
EngineResult EngineCloseSession(SessionHandle session);
// Opens a cursor over the entries of the configuration at path ("\" is its root).
// cfg must be 0 (there are no configuration files); openMode 0 read-write or 1
// read-only; cfgMode 0 to 2.
EngineResult EngineOpenConfigList(ConfigHandle cfg, std::uint32_t openMode, std::uint32_t cfgMode,
                                  const char* path, CursorHandle* cursor);
// Closes a cursor and clears the caller's handle.
EngineResult EngineCloseCursor(CursorHandle* cursor);
// Adds a password to the current session's list, or drops one from it.
EngineResult EngineAddPassword(const char* password);
EngineResult EngineDropPassword(const char* password);
// The error information of the last call that failed since the last call that
// succeeded; all zero after a success. full is accepted for the callers' sake.
EngineResult EngineGetErrorInfo(bool full, EngineErrorInfo* info);
// The engine's text for a code, zero-terminated, into a buffer of kEngineTextSize.
EngineResult EngineGetErrorString(std::uint16_t code, char* buffer);
// Shuts the engine down when the last EngineInitialise is matched: sessions,
// cursors and passwords are gone.
EngineResult EngineExit();

// The current session's passwords, in the order added; what password-protected
// tables try before asking. Empty while the engine is not started.
const std::vector<std::string>& SessionPasswords();

// The entries of the configuration list a cursor runs over (for the cursor's
// readers and the tests).
const std::vector<std::string>* ConfigCursorEntries(CursorHandle cursor);

} // namespace dorvek
