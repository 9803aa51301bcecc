#include "EngineApi.h"

#include "crypto/Crypto.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>

namespace dorvek {

namespace {

struct Session {
    SessionHandle handle;
    std::string name;
    std::vector<std::string> passwords;
};

// The engine's configuration: a small fixed tree, enough for callers that check
// the engine answers. Keys are matched without regard to letter case.
const std::map<std::string, std::vector<std::string>>& ConfigTree() {
    static const std::map<std::string, std::vector<std::string>> tree = {
        {"\\", {"DRIVERS", "SYSTEM"}},
        {"\\DRIVERS", {"PARADOX"}},
        {"\\DRIVERS\\PARADOX", {"INIT", "TABLE CREATE"}},
        {"\\SYSTEM", {"INIT"}},
    };
    return tree;
}

constexpr std::size_t kMaxSessions = 64;
constexpr SessionHandle kDefaultSession = 1;

struct EngineState {
    int initCount = 0;
    std::vector<Session> sessions; // [0] is the default session while started
    SessionHandle current = 0;
    std::uint32_t nextHandle = kDefaultSession;
    std::map<CursorHandle, std::vector<std::string>> cursors;
    EngineErrorInfo lastError{};
};

EngineState& State() {
    static EngineState state;
    return state;
}

// Passwords are secrets: their bytes are overwritten before the memory is let go.
void Wipe(std::string& s) {
    crypto::Wipe(s.data(), s.size());
    s.clear();
}

void CopyText(char* to, std::string_view from) {
    std::size_t n = std::min(from.size(), static_cast<std::size_t>(kEngineTextSize - 1));
    if (n > 0) std::memcpy(to, from.data(), n);
    to[n] = 0;
}

const char* TextOf(std::uint16_t code) {
    switch (code) {
    case engOk: return "Operation succeeded";
    case engNotInitialised: return "The database engine is not initialised";
    case engUnknownVersion: return "The database engine does not support the requested interface version";
    case engInvalidParameter: return "Invalid parameter";
    case engInvalidHandle: return "Invalid handle";
    case engConfigPathNotFound: return "Configuration path not found";
    case engPasswordNotInSession: return "The password is not in the session's list";
    case engTooManySessions: return "Too many sessions are open";
    default: return "Unknown error";
    }
}

EngineResult Succeed() {
    State().lastError = EngineErrorInfo{};
    return engOk;
}

// Records the failure for EngineGetErrorInfo. Contexts never carry a password.
EngineResult Fail(EngineError code, std::string_view context1 = {}, std::string_view context2 = {}) {
    EngineErrorInfo& e = State().lastError;
    e = EngineErrorInfo{};
    e.Code = code;
    CopyText(e.Message, TextOf(code));
    CopyText(e.Context[0], context1);
    CopyText(e.Context[1], context2);
    return code;
}

Session* CurrentSession() {
    EngineState& s = State();
    for (auto& session : s.sessions)
        if (session.handle == s.current) return &session;
    return nullptr;
}

bool ValidText(const char* text) {
    return text && *text && std::strlen(text) < static_cast<std::size_t>(kEngineTextSize);
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

EngineResult EngineInitialise(std::uint16_t version, const void* env) {
    if (version != kEngineInterfaceVersion)
        return Fail(engUnknownVersion, "Requested version: " + std::to_string(version),
                    "Supported version: " + std::to_string(kEngineInterfaceVersion));
    if (env) return Fail(engInvalidParameter, "Environment records are not supported");
    EngineState& s = State();
    if (s.initCount++ == 0) {
        s.sessions.clear();
        s.sessions.push_back(Session{kDefaultSession, "Default", {}});
        s.current = kDefaultSession;
        s.nextHandle = kDefaultSession + 1;
        s.cursors.clear();
    }
    return Succeed();
}

EngineResult EngineStartSession(const char* name, SessionHandle* session, const char* netDir) {
    EngineState& s = State();
    if (s.initCount == 0) return Fail(engNotInitialised);
    if (!session) return Fail(engInvalidParameter, "No place for the session handle");
    if (!ValidText(name)) return Fail(engInvalidParameter, "Session name missing or too long");
    if (netDir && *netDir) return Fail(engInvalidParameter, "Network directories are not supported");
    if (s.sessions.size() >= kMaxSessions) return Fail(engTooManySessions, "Session name: " + std::string(name));
    SessionHandle handle = s.nextHandle++;
    s.sessions.push_back(Session{handle, name, {}});
    s.current = handle;
    *session = handle;
    return Succeed();
}

EngineResult EngineCloseSession(SessionHandle session) {
    EngineState& s = State();
    if (s.initCount == 0) return Fail(engNotInitialised);
    // The default session lives as long as the engine.
    auto it = std::find_if(s.sessions.begin() + 1, s.sessions.end(),
                           [&](const Session& x) { return x.handle == session; });
    if (session == kDefaultSession || it == s.sessions.end())
        return Fail(engInvalidHandle, "Session handle: " + std::to_string(session));
    crypto::WipeAll(it->passwords);
    s.sessions.erase(it);
    if (s.current == session) s.current = kDefaultSession;
    return Succeed();
}

EngineResult EngineOpenConfigList(ConfigHandle cfg, std::uint32_t openMode, std::uint32_t cfgMode,
                                  const char* path, CursorHandle* cursor) {
    EngineState& s = State();
    if (s.initCount == 0) return Fail(engNotInitialised);
    if (!cursor) return Fail(engInvalidParameter, "No place for the cursor handle");
    if (cfg != 0) return Fail(engInvalidHandle, "Configuration handle: " + std::to_string(cfg));
    if (openMode > 1) return Fail(engInvalidParameter, "Open mode: " + std::to_string(openMode));
    if (cfgMode > 2) return Fail(engInvalidParameter, "Configuration mode: " + std::to_string(cfgMode));
    if (!ValidText(path)) return Fail(engInvalidParameter, "Configuration path missing or too long");
    auto entry = ConfigTree().find(Upper(path));
    if (entry == ConfigTree().end()) return Fail(engConfigPathNotFound, "Path: " + std::string(path));
    CursorHandle handle = s.nextHandle++;
    s.cursors.emplace(handle, entry->second);
    *cursor = handle;
    return Succeed();
}

EngineResult EngineCloseCursor(CursorHandle* cursor) {
    EngineState& s = State();
    if (s.initCount == 0) return Fail(engNotInitialised);
    if (!cursor || s.cursors.erase(*cursor) == 0)
        return Fail(engInvalidHandle, "Cursor handle: " + std::to_string(cursor ? *cursor : 0));
    *cursor = 0;
    return Succeed();
}

EngineResult EngineAddPassword(const char* password) {
    if (State().initCount == 0) return Fail(engNotInitialised);
    if (!ValidText(password)) return Fail(engInvalidParameter, "Password missing or too long");
    Session* session = CurrentSession();
    if (std::find(session->passwords.begin(), session->passwords.end(), password) == session->passwords.end())
        session->passwords.emplace_back(password);
    return Succeed();
}

EngineResult EngineDropPassword(const char* password) {
    if (State().initCount == 0) return Fail(engNotInitialised);
    if (!ValidText(password)) return Fail(engInvalidParameter, "Password missing or too long");
    Session* session = CurrentSession();
    auto it = std::find(session->passwords.begin(), session->passwords.end(), password);
    if (it == session->passwords.end()) return Fail(engPasswordNotInSession);
    Wipe(*it);
    session->passwords.erase(it);
    return Succeed();
}

EngineResult EngineGetErrorInfo(bool /*full*/, EngineErrorInfo* info) {
    if (!info) return engInvalidParameter; // leaves the last error as it is
    *info = State().lastError;
    return engOk;
}

EngineResult EngineGetErrorString(std::uint16_t code, char* buffer) {
    if (!buffer) return engInvalidParameter;
    CopyText(buffer, TextOf(code));
    return engOk;
}

EngineResult EngineExit() {
    EngineState& s = State();
    if (s.initCount == 0) return Fail(engNotInitialised);
    if (--s.initCount == 0) {
        for (auto& session : s.sessions) crypto::WipeAll(session.passwords);
        s.sessions.clear();
        s.cursors.clear();
        s.current = 0;
    }
    return Succeed();
}

const std::vector<std::string>& SessionPasswords() {
    static const std::vector<std::string> none;
    Session* session = State().initCount ? CurrentSession() : nullptr;
    return session ? session->passwords : none;
}

const std::vector<std::string>* ConfigCursorEntries(CursorHandle cursor) {
    auto it = State().cursors.find(cursor);
    return it == State().cursors.end() ? nullptr : &it->second;
}

} // namespace dorvek
