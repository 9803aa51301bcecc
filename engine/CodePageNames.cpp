// The code pages by their Windows numbers and iconv names.
#include "CodePage.h"
#include "CodePageDetail.h"

#include "Exceptions.h"

#include <cstring>

namespace dorvek {

namespace {

struct CodePageName {
    int codePage;
    const char* charset;
    bool singleByte;
};

constexpr CodePageName kCodePages[] = {
    {437, "IBM437", true},       {737, "CP737", true},        {850, "IBM850", true},
    {775, "IBM775", true},       {852, "IBM852", true},       {855, "IBM855", true},       {857, "IBM857", true},
    {860, "IBM860", true},       {861, "IBM861", true},       {862, "IBM862", true},
    {863, "IBM863", true},       {864, "IBM864", true},       {865, "IBM865", true},
    {866, "IBM866", true},       {869, "IBM869", true},       {874, "CP874", true},
    {932, "CP932", false},       {936, "CP936", false},       {949, "CP949", false},
    {950, "CP950", false},       {1250, "CP1250", true},      {1251, "CP1251", true},
    {1252, "CP1252", true},      {1253, "CP1253", true},      {1254, "CP1254", true},
    {1255, "CP1255", true},      {1256, "CP1256", true},      {1257, "CP1257", true},
    {1258, "CP1258", true},      {10000, "MACINTOSH", true},  {kCodePageRoman8, "HP-ROMAN8", true},
    {20127, "ASCII", true},      {28591, "ISO-8859-1", true}, {kCodePageUtf8, "UTF-8", false},
};

const CodePageName* Find(int codePage) {
    for (const CodePageName& c : kCodePages)
        if (c.codePage == codePage) return &c;
    return nullptr;
}

} // namespace

namespace codepage {

const char* CharsetOrThrow(int codePage) {
    const CodePageName* c = Find(codePage);
    if (!c) throw EDatabaseError("Unknown code page " + std::to_string(codePage));
    return c->charset;
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

} // namespace codepage

using codepage::LowerAscii;

const char* CodePageCharset(int codePage) {
    const CodePageName* c = Find(codePage);
    return c ? c->charset : nullptr;
}

int CodePageOfCharset(std::string_view charset) {
    std::string name = LowerAscii(charset);
    if (name == "utf8") return kCodePageUtf8;
    for (const CodePageName& c : kCodePages)
        if (name == LowerAscii(c.charset)) return c.codePage;
    // CP850, IBM1252, WINDOWS-1254 ...
    for (const char* prefix : {"cp", "ibm", "windows-"}) {
        const std::size_t n = std::strlen(prefix);
        if (name.size() <= n || name.compare(0, n, prefix) != 0 || name.size() > n + 5) continue;
        int number = 0;
        for (std::size_t i = n; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return 0;
            number = number * 10 + (name[i] - '0');
        }
        return IsKnownCodePage(number) ? number : 0;
    }
    return 0;
}

bool IsKnownCodePage(int codePage) { return Find(codePage) != nullptr; }

bool IsSingleByteCodePage(int codePage) {
    const CodePageName* c = Find(codePage);
    return c && c->singleByte;
}

} // namespace dorvek
