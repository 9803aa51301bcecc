#pragma once
// The start-up check that the database engine is there and answers. No Qt.

#include "EngineApi.h"

#include <functional>

namespace dorvek {

// The engine's entries as a program reaches them: one pointer per call. The
// program binds the table to our engine (OurEngine); tests bind fakes.
struct TEngineEntryPoints {
    EngineResult (*Initialise)(std::uint16_t version, const void* env);
    EngineResult (*StartSession)(const char* name, SessionHandle* session, const char* netDir);
    EngineResult (*CloseSession)(SessionHandle session);
    EngineResult (*OpenConfigList)(ConfigHandle cfg, std::uint32_t openMode, std::uint32_t cfgMode,
                                   const char* path, CursorHandle* cursor);
    EngineResult (*CloseCursor)(CursorHandle* cursor);
    EngineResult (*AddPassword)(const char* password);
    EngineResult (*DropPassword)(const char* password);
    EngineResult (*GetErrorInfo)(bool full, EngineErrorInfo* info);
    EngineResult (*GetErrorString)(std::uint16_t code, char* buffer);
    EngineResult (*Exit)();
};

// The entry table bound to our own engine.
const TEngineEntryPoints& OurEngine();

// Probe values of the check. The session is closed again at once, and the
// password is added and dropped only to see that the session's password list
// answers: it protects nothing and unlocks nothing. Never log it.
inline constexpr const char* kCheckSessionName = "ZlklVgrjsbb";
inline constexpr const char* kCheckPassword = "QUILT";
inline constexpr const char* kCheckConfigPath = "\\";

// Starts every message of a failed check after a successful initialisation.
// The line break is line feed, carriage return, as in every engine message.
inline constexpr const char* kCheckMessagePrefix = "BDE kurulumunda sorun var.\n\r  ";

// Returns when the low 16 bits of code are 0; otherwise raises Exception with the
// engine's description: its non-empty context texts, each followed by line feed
// and carriage return, when the error information is about this code, else the
// engine's error text for the code.
void CheckEngineResult(const TEngineEntryPoints& engine, EngineResult code);

// Starts the engine, opens and closes a session and the configuration list, adds
// and drops a password, then calls enableStart. A failed initialisation raises
// the engine's description alone; any later failure raises the prefix followed
// by the failure's message, after the engine has been shut down.
void CheckEngine(const TEngineEntryPoints& engine, const std::function<void()>& enableStart);

} // namespace dorvek
