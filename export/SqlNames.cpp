#include "SqlNames.h"

#include "engine/Utf8.h"

namespace dorvek {

namespace {

constexpr std::size_t kPostgresNameBytes = 63;
constexpr std::size_t kMySqlNameCharacters = 64;

// Cuts text at its last character boundary at or before bytes.
void CutBytes(std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return;
    std::size_t at = bytes;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.resize(at);
}

// Keeps the first characters of well-formed UTF-8 text.
void CutCharacters(std::string& text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == characters) {
            text.resize(i);
            return;
        }
    }
}

void Cut(TSqlDialect dialect, std::string& text, std::size_t room) {
    if (dialect == TSqlDialect::PostgreSql) CutBytes(text, kPostgresNameBytes - room);
    else if (dialect == TSqlDialect::MySql) CutCharacters(text, kMySqlNameCharacters - room);
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

} // namespace

std::string SqlName(TSqlDialect dialect, std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        char32_t c = NextCodePoint(name, i);
        if (dialect != TSqlDialect::PostgreSql && c == '\r' && i < name.size() && name[i] == '\n') continue;
        if (dialect == TSqlDialect::MySql && c > 0xFFFF) c = 0xFFFD;
        AppendUtf8(out, c);
    }
    Cut(dialect, out, 0);
    if (dialect == TSqlDialect::MySql)
        for (std::size_t i = out.size(); i > 0 && out[i - 1] == ' '; --i) out[i - 1] = '_';
    if (out.empty()) out = "_";
    return out;
}

void AppendQuotedName(std::string& out, TSqlDialect dialect, std::string_view name) {
    const char quote = dialect == TSqlDialect::MySql ? '`' : '"';
    out += quote;
    for (char c : name) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
}

std::string TSqlNameSet::Take(std::string_view name) {
    std::string base = SqlName(dialect_, name);
    if (taken_.insert(Folded(base)).second) return base;
    // A number is never given back, so every number up to the last stays taken.
    int& n = lastSuffix_[Folded(base)];
    for (;;) {
        const std::string suffix = "_" + std::to_string(++n);
        std::string candidate = base;
        Cut(dialect_, candidate, suffix.size());
        candidate += suffix;
        if (taken_.insert(Folded(candidate)).second) return candidate;
    }
}

} // namespace dorvek
