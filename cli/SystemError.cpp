#include "SystemError.h"

#include <clocale>
#include <cstring>
#include <locale.h>

namespace dorvek::cli {

namespace {

// Read once: the environment does not change while the program runs.
locale_t MessagesLocale() {
    static const locale_t locale = [] {
        locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        if (utf8 == nullptr) return locale_t(nullptr);
        // Only the messages from the user's locale: the characters stay UTF-8
        // whatever the user's code set is.
        if (locale_t user = ::newlocale(LC_MESSAGES_MASK, "", utf8)) return user;
        return utf8;
    }();
    return locale;
}

} // namespace

std::string SystemErrorText(int error) {
    if (locale_t locale = MessagesLocale()) return ::strerror_l(error, locale);
    return std::strerror(error);
}

std::string TranslatedSystemErrorText(int error) {
    if (error == 0) return {};
    std::string text = SystemErrorText(error);
    return text == std::strerror(error) ? std::string() : text;
}

} // namespace dorvek::cli
