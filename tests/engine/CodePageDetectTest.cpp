// The code page of a table's text found from the text itself: paragraphs
// written by hand in each language, in its DOS and Windows code pages, alone
// and as tables of the test writer whose headers say something else.

#include "TableTestSupport.h"
#include "engine/CodePageDetect.h"
#include "engine/Exceptions.h"
#include "engine/ParadoxReader.h"
#include "engine/TableCodePage.h"
#include "tests/support/LanguageTexts.h"
#include "tests/support/MbWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dorvek {
namespace {

using namespace dorvek::testing;
using test::Level;
using test::LanguageText;

TTextSample SampleOf(const std::string& bytes) {
    TTextSample sample;
    sample.Add(bytes);
    return sample;
}

struct TLanguageCase {
    const LanguageText* Text;
    const char* Charset; // iconv's name
    int CodePage;
};

const TLanguageCase kLanguageCases[] = {
    {&test::kTurkish, "CP1254", 1254}, {&test::kTurkish, "IBM857", 857}, {&test::kRussian, "CP1251", 1251},
    {&test::kRussian, "IBM866", 866},  {&test::kGreek, "CP1253", 1253},  {&test::kGreek, "CP737", 737},
    {&test::kCzech, "CP1250", 1250},   {&test::kCzech, "IBM852", 852},   {&test::kPolish, "CP1250", 1250},
    {&test::kPolish, "IBM852", 852},   {&test::kFrench, "CP1252", 1252}, {&test::kFrench, "IBM850", 850},
};

// The letters decide: either era finds the code page the text is in, and the
// code page a header names does not sway it.
TEST(CodePageDetect, EachLanguageInEachOfItsCodePages) {
    for (const TLanguageCase& c : kLanguageCases) {
        const TTextSample sample = SampleOf(test::Encoded(c.Text->Text, c.Charset));
        for (TTextEra era : {TTextEra::Dos, TTextEra::Windows})
            for (int header : {0, 1252, 866}) {
                const TCodePageGuess guess = DetectCodePage(sample, era, header);
                const std::string what = std::string(c.Text->Language) + " in " + c.Charset + ", " +
                                         (era == TTextEra::Dos ? "DOS" : "Windows") + ", header " +
                                         std::to_string(header);
                EXPECT_EQ(guess.CodePage, c.CodePage) << what;
                EXPECT_TRUE(guess.Sure()) << what << ": " << guess.Confidence;
                EXPECT_EQ(guess.HighBytes, sample.HighBytes()) << what;
            }
    }
}

TEST(CodePageDetect, TextWithoutLettersBeyondAsciiIsUnsure) {
    const TCodePageGuess guess = DetectCodePage(SampleOf(test::kEnglish.Text), TTextEra::Windows, 1252);
    EXPECT_EQ(guess.CodePage, 0);
    EXPECT_EQ(guess.Confidence, 0);
    EXPECT_FALSE(guess.Sure());
    EXPECT_FALSE(DetectCodePage(TTextSample(), TTextEra::Dos).Sure());
}

// Too little to go on, or text that none of the code pages reads right.
TEST(CodePageDetect, UnsureWhereTheTextSaysTooLittleOrNoneFits) {
    const std::string kName = "Ayşe Yılmaz, Gül Öztürk";
    const std::string kRussian = test::kRussian.Text;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"two Turkish names", test::Encoded(kName, "CP1254")},
        {"Russian in KOI8-R", test::Encoded(kRussian, "KOI8-R")},
        {"Russian in ISO-8859-5", test::Encoded(kRussian, "ISO-8859-5")},
        {"Turkish in UTF-8", test::kTurkish.Text},
    };
    for (const auto& c : cases) {
        const TCodePageGuess guess = DetectCodePage(SampleOf(c.bytes), TTextEra::Windows, 1252);
        EXPECT_FALSE(guess.Sure()) << c.what << ": " << guess.CodePage << " at " << guess.Confidence;
        EXPECT_LT(guess.Confidence, TCodePageGuess::kSure) << c.what;
    }
}

// French needs no letter beyond those DOS code pages 437 and 850 share: the
// table's own stays, else the usual one of the era.
TEST(CodePageDetect, OfCodePagesThatReadTheTextAlikeThePreferredStays) {
    const TTextSample dos = SampleOf(test::Encoded(test::kFrench.Text, "IBM850"));
    EXPECT_FALSE(ReadDifferently(dos, 850, 437));
    EXPECT_EQ(DetectCodePage(dos, TTextEra::Dos, 437).CodePage, 437);
    EXPECT_EQ(DetectCodePage(dos, TTextEra::Dos, 0).CodePage, 850);
    EXPECT_EQ(DetectCodePage(dos, TTextEra::Windows, 1252).CodePage, 850);
    // Windows Turkish differs from Western in six letters, none of them French.
    const TTextSample windows = SampleOf(test::Encoded(test::kFrench.Text, "CP1252"));
    EXPECT_FALSE(ReadDifferently(windows, 1252, 1254));
    EXPECT_TRUE(ReadDifferently(windows, 1252, 1250));
    EXPECT_EQ(DetectCodePage(windows, TTextEra::Windows, 1254).CodePage, 1252);
}

TEST(CodePageDetect, EraOfLevel) {
    for (int v : {3, 4, 5, 9}) EXPECT_EQ(EraOfLevel(v), TTextEra::Dos) << v;
    for (int v : {10, 11, 12}) EXPECT_EQ(EraOfLevel(v), TTextEra::Windows) << v;
}

TEST(CodePageDetect, TheSampleKeepsValuesBeyondAsciiWithinItsBounds) {
    TTextSample sample;
    sample.Add("ASCII alone");
    sample.Add("");
    EXPECT_EQ(sample.Text(), "");
    sample.Add("Name", true);
    sample.Add("Ay\xFE" "e");
    EXPECT_EQ(sample.Text(), "Name\nAy\xFE" "e");
    EXPECT_EQ(sample.HighBytes(), 1u);
    // A value is cut at its bound.
    sample.Add(std::string(TTextSample::kMaxValue + 100, '\xFD'));
    EXPECT_EQ(sample.Text().size(), 9 + 1 + TTextSample::kMaxValue);
    EXPECT_EQ(sample.HighBytes(), 1 + TTextSample::kMaxValue);
    // Full once it holds enough bytes beyond ASCII, before its byte bound.
    while (!sample.Full()) sample.Add(std::string(100, '\xE7'));
    EXPECT_GE(sample.HighBytes(), TTextSample::kEnoughHighBytes);
    EXPECT_LT(sample.Text().size(), TTextSample::kMaxBytes);
    const std::string before = sample.Text();
    sample.Add("\xE7");
    EXPECT_EQ(sample.Text(), before);
    // And at its byte bound with bytes beyond ASCII few.
    TTextSample sparse;
    while (!sparse.Full()) sparse.Add("x\xE7" + std::string(500, 'y'));
    EXPECT_EQ(sparse.Text().size(), TTextSample::kMaxBytes);
}

// --- Tables ----------------------------------------------------------------------

struct TTableCase {
    const LanguageText* Text;
    const char* Charset;
    int CodePage;
    Level TableLevel;
    int HeaderCodePage; // ignored by a 3.x table, which records none
};

const TTableCase kTableCases[] = {
    {&test::kTurkish, "CP1254", 1254, Level::V7, 1252}, {&test::kTurkish, "IBM857", 857, Level::V4, 437},
    {&test::kRussian, "CP1251", 1251, Level::V7, 1252}, {&test::kRussian, "IBM866", 866, Level::V3, 0},
    {&test::kGreek, "CP1253", 1253, Level::V5, 1252},   {&test::kGreek, "CP737", 737, Level::V4, 850},
    {&test::kCzech, "CP1250", 1250, Level::V7, 1252},   {&test::kPolish, "IBM852", 852, Level::V4, 437},
    {&test::kPolish, "CP1250", 1250, Level::V5, 1254},  {&test::kCzech, "IBM852", 852, Level::V3, 0},
    {&test::kFrench, "CP1252", 1252, Level::V7, 1250},  {&test::kFrench, "IBM850", 850, Level::V4, 1252},
};

constexpr int kTextWidth = 40;

// A table of the text cut into values of one alpha field, named in the language.
std::string TextTable(const std::string& text, const std::string& name, Level level, int headerCodePage,
                      int perBlock = 0) {
    return WrittenTable(level, 2, headerCodePage, [&](test::ParadoxWriter& w) {
        w.AddField('S', "No");
        w.AddField('A', kTextWidth, name);
        if (perBlock) w.SetRecordsPerBlock(perBlock);
        int n = 0;
        for (const std::string& piece : test::Pieces(text, kTextWidth)) w.AddRecord({++n, piece});
    });
}

std::string TextTable(const TTableCase& c) {
    return TextTable(test::Encoded(c.Text->Text, c.Charset), test::Encoded(c.Text->Name, c.Charset),
                     c.TableLevel, c.HeaderCodePage);
}

// Opened as the csv layout opens it: UTF-8 out, 437 for a table that records no code page.
void OpenForUtf8(TTable& table, const std::string& bytes, int sourceCodePage, bool detect = false,
                 std::unique_ptr<TByteSource> blobs = nullptr) {
    table.Options.SourceCodePage = sourceCodePage;
    table.Options.DetectCodePage = detect;
    table.Options.TargetCharset = "UTF-8";
    table.Options.LocaleOemCodePage = 437;
    table.Options.LocaleAnsiCodePage = 1252;
    table.Open(std::make_unique<TMemorySource>(bytes), "memory.db", std::move(blobs));
}

// The values of a field joined by spaces: the paragraph again.
std::string Joined(TTable& table, int field = 1) {
    std::string text;
    for (table.First(); !table.Eof(); table.Next())
        text += (text.empty() ? "" : " ") + std::string(table.Fields(field)->AsBytes());
    return text;
}

TEST(TableCodePage, AutoReadsTheTextInTheCodePageItIsIn) {
    for (const TTableCase& c : kTableCases) {
        const std::string what = std::string(c.Text->Language) + " in " + c.Charset + " under " +
                                 std::to_string(c.HeaderCodePage);
        TTable table;
        OpenForUtf8(table, TextTable(c), kCodePageAuto);
        ASSERT_NE(table.Facts(), nullptr) << what;
        EXPECT_EQ(table.Facts()->CodePage, c.CodePage) << what;
        EXPECT_EQ(table.Facts()->CodePageSource, TCodePageSource::Detection) << what;
        EXPECT_EQ(table.Fields(1)->FieldName(), c.Text->Name) << what;
        EXPECT_EQ(Joined(table), c.Text->Text) << what;
        ASSERT_TRUE(table.CodePageDetection()) << what;
        const TCodePageDetection& d = *table.CodePageDetection();
        EXPECT_EQ(d.TableCodePage, c.HeaderCodePage ? c.HeaderCodePage : 437) << what;
        EXPECT_EQ(d.TableSource, c.HeaderCodePage ? TCodePageSource::Header : TCodePageSource::Locale) << what;
        EXPECT_EQ(d.Guess.CodePage, c.CodePage) << what;
        EXPECT_TRUE(d.Disagrees()) << what;
        EXPECT_FALSE(d.NamesOnly) << what;
        EXPECT_FALSE(table.ConversionCounts().Any()) << what;
    }
}

// Detection alone only tells: the text is read as the header says.
TEST(TableCodePage, DetectionWithoutAutoChangesNothing) {
    const TTableCase& turkish = kTableCases[0];
    TTable table;
    OpenForUtf8(table, TextTable(turkish), 0, true);
    EXPECT_EQ(table.Facts()->CodePage, 1252);
    EXPECT_EQ(table.Facts()->CodePageSource, TCodePageSource::Header);
    EXPECT_EQ(table.Fields(1)->FieldName(), "A\xC3\xA7\xC3\xbd" "klama"); // "Açýklama"
    ASSERT_TRUE(table.CodePageDetection());
    EXPECT_EQ(table.CodePageDetection()->Guess.CodePage, 1254);
    EXPECT_TRUE(table.CodePageDetection()->Disagrees());
    table.Close();
    EXPECT_TRUE(table.CodePageDetection()) << "kept after Close";

    // Without either option there is none, and a given code page is used as given.
    TTable plain;
    OpenForUtf8(plain, TextTable(turkish), 0);
    EXPECT_FALSE(plain.CodePageDetection());
    TTable given;
    OpenForUtf8(given, TextTable(turkish), 1251);
    EXPECT_EQ(given.Facts()->CodePage, 1251);
    EXPECT_FALSE(given.CodePageDetection());
}

TEST(TableCodePage, AutoKeepsTheHeadersCodePageWhereItIsUnsureOrReadsAlike) {
    const struct {
        const char* what;
        std::string table;
        int codePage; // what the text is read in
        int guess;
    } cases[] = {
        {"English text", TextTable(test::kEnglish.Text, "Notes", Level::V7, 1252), 1252, 0},
        {"two Turkish names", TextTable(test::Encoded("Ayşe Yılmaz, Gül Öztürk", "CP1254"), "Ad", Level::V7, 1252),
         1252, -1},
        {"French under Windows Turkish", TextTable(test::Encoded(test::kFrench.Text, "CP1252"), "Remarque",
                                                   Level::V7, 1254),
         1254, 1252},
        {"French in 850 under 437", TextTable(test::Encoded(test::kFrench.Text, "IBM850"), "Remarque", Level::V4, 437),
         437, 437},
        {"an empty table", TextTable("", "Ad", Level::V7, 1252), 1252, 0},
    };
    for (const auto& c : cases) {
        TTable table;
        OpenForUtf8(table, c.table, kCodePageAuto);
        EXPECT_EQ(table.Facts()->CodePage, c.codePage) << c.what;
        EXPECT_NE(table.Facts()->CodePageSource, TCodePageSource::Detection) << c.what;
        ASSERT_TRUE(table.CodePageDetection()) << c.what;
        const TCodePageDetection& d = *table.CodePageDetection();
        EXPECT_FALSE(d.Disagrees()) << c.what;
        if (c.guess >= 0) {
            EXPECT_EQ(d.Guess.CodePage, c.guess) << c.what;
        }
        if (c.guess > 0) {
            EXPECT_TRUE(d.Guess.Sure()) << c.what;
            EXPECT_FALSE(d.ReadsOtherwise) << c.what;
        } else {
            EXPECT_FALSE(d.Guess.Sure()) << c.what;
        }
    }
}

// Memo text counts, from the .MB file as from the record's leader.
TEST(TableCodePage, MemoTextIsPartOfTheSample) {
    const std::string russian = test::Encoded(test::kRussian.Text, "CP1251");
    test::MbWriter mb;
    const std::string table = WrittenTable(Level::V7, 2, 1252, [&](test::ParadoxWriter& w) {
        w.AddField('S', "No");
        w.AddField('M', 20, "Memo");
        w.AddRecord({1, mb.Store('M', 20, "Only ASCII here")});
        w.AddRecord({2, mb.Store('M', 20, russian, test::BlobPlace::Single)});
    });
    TTable withMb;
    OpenForUtf8(withMb, table, kCodePageAuto, false, std::make_unique<TMemorySource>(mb.Bytes()));
    EXPECT_EQ(withMb.Facts()->CodePage, 1251);
    withMb.Next();
    EXPECT_EQ(withMb.Fields(1)->AsBytes(), test::kRussian.Text);

    // Without the .MB the leader's ten bytes are all there is; the value still fails when it is read.
    TTable withoutMb;
    OpenForUtf8(withoutMb, table, kCodePageAuto);
    EXPECT_EQ(withoutMb.Facts()->CodePage, 1252);
    EXPECT_FALSE(withoutMb.CodePageDetection()->Guess.Sure());
    withoutMb.Next();
    EXPECT_THROW(withoutMb.Fields(1)->AsBytes(), EDatabaseError);

    // A memo beyond the bound is not read for the sample: its leader is all there is.
    std::string longer;
    while (longer.size() <= kSampleMemoBytes) longer += russian + " ";
    test::MbWriter big;
    const std::string bigTable = WrittenTable(Level::V7, 2, 1252, [&](test::ParadoxWriter& w) {
        w.AddField('M', 20, "Memo");
        w.AddRecord({big.Store('M', 20, longer, test::BlobPlace::Single)});
    });
    TTable beyond;
    OpenForUtf8(beyond, bigTable, kCodePageAuto, false, std::make_unique<TMemorySource>(big.Bytes()));
    EXPECT_EQ(beyond.Facts()->CodePage, 1252);
    EXPECT_EQ(beyond.CodePageDetection()->Guess.HighBytes, 9u); // "Список кли"
}

// Text behind more than the bound of records is not looked at.
TEST(TableCodePage, TheSampleEndsAtItsBoundOfRecords) {
    const std::string turkish = test::Encoded(test::kTurkish.Text, "CP1254");
    auto table = [&](int asciiRecords) {
        return WrittenTable(Level::V7, 16, 1252, [&](test::ParadoxWriter& w) {
            w.AddField('A', 255, "Text");
            for (int i = 0; i < asciiRecords; ++i) w.AddRecord({"plain ASCII text"});
            for (const std::string& piece : test::Pieces(turkish, 255)) w.AddRecord({piece});
        });
    };
    const int beyond = static_cast<int>(kSampleRecordBytes / 255) + 10;
    for (const auto& [records, codePage] : {std::pair{100, 1254}, std::pair{beyond, 1252}}) {
        TTable t;
        OpenForUtf8(t, table(records), kCodePageAuto);
        EXPECT_EQ(t.Facts()->CodePage, codePage) << records << " ASCII records first";
    }
}

// Without its password a protected table shows its names alone; with it, its records too.
TEST(TableCodePage, AProtectedTableIsSampledOnlyOnceItsBlocksAreDecrypted) {
    const std::string russian = test::Encoded(test::kRussian.Text, "CP1251");
    const std::string name = test::Encoded(test::kRussian.Name, "CP1251");
    const std::string bytes = WrittenTable(Level::V7, 2, 1252, [&](test::ParadoxWriter& w) {
        w.SetPassword("gizli");
        w.AddField('A', kTextWidth, name);
        for (const std::string& piece : test::Pieces(russian, kTextWidth)) w.AddRecord({piece});
    });
    TCodePageOptions codePages;
    codePages.LocaleAnsiCodePage = 1252;
    codePages.LocaleOemCodePage = 437;
    codePages.TargetCodePage = 1252;
    TParadoxReader reader(std::make_unique<TMemorySource>(bytes), "memory.db", codePages);
    bool namesOnly = false;
    const TTextSample sample = SampleTableText(reader, nullptr, namesOnly);
    EXPECT_TRUE(namesOnly);
    EXPECT_EQ(sample.Text(), name);
    const TCodePageDetection names = DetectTableCodePage(reader, nullptr, true);
    EXPECT_TRUE(names.NamesOnly);
    EXPECT_FALSE(names.Guess.Sure());
    EXPECT_EQ(reader.CodePage(), 1252);

    TTable table;
    table.Options.Passwords = std::vector<std::string>{"gizli"};
    table.Options.PasswordPrompt = TPasswordPrompt{};
    OpenForUtf8(table, bytes, kCodePageAuto);
    EXPECT_EQ(table.Facts()->CodePage, 1251);
    EXPECT_FALSE(table.CodePageDetection()->NamesOnly);
    EXPECT_EQ(Joined(table, 0), test::kRussian.Text);
}

// Damage ends the sample where it is met; the walk meets it again as before,
// and salvage reports it once.
TEST(TableCodePage, DamageEndsTheSampleQuietly) {
    std::string bytes =
        TextTable(test::Encoded(test::kTurkish.Text, "CP1254"), "Ad", Level::V7, 1252, /*perBlock=*/5);
    const std::size_t headerSize = static_cast<unsigned char>(bytes[2]) | static_cast<unsigned char>(bytes[3]) << 8;
    const std::size_t block3 = headerSize + 2 * 2048;
    ASSERT_GT(bytes.size(), block3 + 6);
    bytes[block3 + 4] = 0x01; // a last-record offset that is no multiple of the record size
    bytes[block3 + 5] = 0x00;

    TTable failing;
    OpenForUtf8(failing, bytes, kCodePageAuto);
    EXPECT_EQ(failing.Facts()->CodePage, 1254);
    int records = 0;
    EXPECT_THROW(
        {
            for (failing.First(); !failing.Eof(); failing.Next()) ++records;
        },
        EDamagedTable);
    EXPECT_EQ(records, 10);

    TTable salvaging;
    salvaging.Options.Damage = TDamage::Salvage;
    OpenForUtf8(salvaging, bytes, kCodePageAuto);
    EXPECT_EQ(salvaging.Facts()->CodePage, 1254);
    for (salvaging.First(); !salvaging.Eof(); salvaging.Next()) {
    }
    EXPECT_EQ(salvaging.SalvageReport().Losses.size(), 1u);
}

} // namespace
} // namespace dorvek
