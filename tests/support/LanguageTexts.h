#pragma once
// Short paragraphs of ordinary text, written for the tests in UTF-8, in the
// languages whose code pages a table's text is found to be in, and their
// bytes in a code page (made with iconv).

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvek::test {

struct LanguageText {
    const char* Language;
    const char* Name; // a field name in the language
    const char* Text;
};

inline const LanguageText kTurkish = {
    "Turkish", "Açıklama",
    "Müşteri kayıtları her ay sonunda gözden geçirilir. Alıcı ve satıcı bilgileri, şirketin İstanbul, İzmir "
    "ve Ankara şubelerinden gelen faturalarla karşılaştırılır. Ödenmemiş borçlar için müşteriye yazılı bir "
    "uyarı gönderilir; ödeme yapılmazsa hesap geçici olarak kapatılır. Güncel fiyat listesi çarşamba günleri "
    "yayımlanır ve bütün satış temsilcilerine dağıtılır. Yeni ürünlerin stok kodları, depo görevlisi "
    "tarafından öğleden önce sisteme işlenmelidir."};

inline const LanguageText kRussian = {
    "Russian", "Описание",
    "Список клиентов обновляется в конце каждого месяца. Данные покупателей и поставщиков сверяются со "
    "счетами, которые приходят из московского, петербургского и новосибирского филиалов. Если долг не "
    "оплачен вовремя, клиенту отправляют письменное напоминание; при повторной задержке счёт временно "
    "закрывают. Новый прейскурант публикуется по средам и рассылается всем торговым представителям."};

inline const LanguageText kGreek = {
    "Greek", "Περιγραφή",
    "Ο κατάλογος των πελατών ενημερώνεται στο τέλος κάθε μήνα. Τα στοιχεία των αγοραστών και των "
    "προμηθευτών ελέγχονται με τα τιμολόγια που έρχονται από τα υποκαταστήματα της Αθήνας, της "
    "Θεσσαλονίκης και της Πάτρας. Αν μια οφειλή δεν πληρωθεί εγκαίρως, ο πελάτης λαμβάνει γραπτή "
    "υπενθύμιση. Ο νέος τιμοκατάλογος δημοσιεύεται κάθε Τετάρτη και αποστέλλεται σε όλους τους πωλητές."};

inline const LanguageText kCzech = {
    "Czech", "Poznámka",
    "Seznam zákazníků se aktualizuje na konci každého měsíce. Údaje o kupujících a dodavatelích se "
    "porovnávají s fakturami, které přicházejí z poboček v Praze, Brně a Ostravě. Pokud dluh není včas "
    "zaplacen, zákazník dostane písemnou upomínku; při dalším zpoždění se účet dočasně uzavře. Nový ceník "
    "vychází každou středu a posílá se všem obchodním zástupcům. Kódy nových výrobků musí skladník zapsat "
    "do systému před polednem."};

inline const LanguageText kPolish = {
    "Polish", "Uwagi",
    "Lista klientów jest aktualizowana pod koniec każdego miesiąca. Dane kupujących i dostawców porównuje "
    "się z fakturami, które przychodzą z oddziałów w Warszawie, Krakowie i Gdańsku. Jeżeli dług nie "
    "zostanie spłacony w terminie, klient otrzymuje pisemne przypomnienie; przy kolejnym opóźnieniu konto "
    "zostaje czasowo zamknięte. Nowy cennik ukazuje się w każdą środę i jest wysyłany do wszystkich "
    "przedstawicieli handlowych. Przed końcem roku w magazynie odbędzie się inwentaryzacja."};

inline const LanguageText kFrench = {
    "French", "Remarque",
    "Le château de la société se trouve près de la forêt, à côté du lycée. Hélène et François préfèrent "
    "déjeuner là-bas en été : le maître d'hôtel leur sert un gâteau à la crème, du pâté et un café très "
    "léger. Après le dîner, on écoute les élèves répéter une pièce de théâtre ; même le garçon de la "
    "brasserie s'arrête pour écouter. Chaque année, à Noël, la fête réunit les employés, leurs époux et "
    "leurs enfants, qui reçoivent des cadeaux élégants."};

inline const LanguageText kEnglish = {
    "English", "Notes",
    "The customer list is checked at the end of every month. Buyers and suppliers are compared with the "
    "invoices that come in from the branches in Leeds, York and Hull. When a debt is not paid in time, the "
    "customer gets a written reminder; after a second delay the account is closed for a while. The new "
    "price list comes out on Wednesdays and goes to every sales representative."};

// Text from one iconv character set into another; a character the target
// lacks, or a byte the source leaves undefined, is an error.
inline std::string Recoded(const std::string& text, const char* from, const char* to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outp = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("the text cannot be written from ") + from + " in " + to);
    out.resize(out.size() - outLeft);
    return out;
}

// UTF-8 text in an iconv character set.
inline std::string Encoded(const std::string& utf8, const char* charset) { return Recoded(utf8, "UTF-8", charset); }

// Text cut at spaces into pieces of at most width bytes (for alpha values).
inline std::vector<std::string> Pieces(const std::string& text, std::size_t width) {
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (!piece.empty() && piece.size() + 1 + word.size() > width) {
            pieces.push_back(piece);
            piece.clear();
        }
        piece += (piece.empty() ? "" : " ") + word.substr(0, width);
        start = end + 1;
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

} // namespace dorvek::test
