// The export command end to end through the real window and its real dialogs.
#include "DialogDriver.h"
#include "WindowTest.h"
#include "tests/support/MbWriter.h"
#include "tests/support/ParadoxWriter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileSystemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dorvek;

namespace {

const QString kFixtures = QDir::cleanPath(QStringLiteral(DORVEK_FIXTURES));

using test::Cancel;
using test::ReadAll;
using test::Type;

class ExportCommandTest : public test::TWindowTest {
protected:
    ExportCommandTest() : TWindowTest(QStringLiteral("export")) {}

    // Presses Start with the two answers; an empty target means the save dialog
    // must not come up.
    void Run(const QString& source, const QString& target) {
        saveShown = false;
        test::WhenShown(TimerScope(), Form_Dorvek->OpenDialog, test::TypeOrCancel(source));
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, test::Noting(&saveShown, test::TypeOrCancel(target)));
        QTest::mouseClick(Form_Dorvek->b_Start, Qt::LeftButton);
    }

    // The same with the save dialog's second choice, the workbook.
    void RunWorkbook(const QString& source, const QString& target) {
        saveShown = false;
        test::WhenShown(TimerScope(), Form_Dorvek->OpenDialog, test::TypeOrCancel(source));
        const test::TDialogAnswer type = test::TypeOrCancel(target);
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, test::Noting(&saveShown, [type](QFileDialog* d) {
                            d->selectNameFilter(d->nameFilters().value(1));
                            type(d);
                        }));
        QTest::mouseClick(Form_Dorvek->b_Start, Qt::LeftButton);
        // The next run starts from the first choice again, as the dialog is left.
        Form_Dorvek->SaveDialog->selectNameFilter(Form_Dorvek->SaveDialog->nameFilters().value(0));
    }

    bool saveShown = false;
};

// What openpyxl reads of a workbook: its sheets and each row's cells as Python shows them.
std::string ReadWorkbook(const QString& file) {
    const std::string command = "/usr/bin/python3 -c \"import openpyxl, sys\n"
                                "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                "for ws in wb.worksheets:\n"
                                "    print(ws.title)\n"
                                "    for row in ws.iter_rows(values_only=True): print(repr(row))\" '" +
                                file.toStdString() + "' 2>&1";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TEST_F(ExportCommandTest, DialogsCarryTheirTitlesAndFilters) {
    TForm_Dorvek& f = *Form_Dorvek;
    EXPECT_EQ(f.OpenDialog->windowTitle(), QString::fromUtf8("Paradox Dosyasını Aç"));
    EXPECT_EQ(f.OpenDialog->nameFilters(),
              QStringList({"Paradox 3.5 (*.DB)", "Paradox 4.0 (*.DB)", "Paradox 5.0 (*.DB)", "Paradox 7.0 (*.DB)",
                           QString::fromUtf8("Tüm Dosyalar (*.*)")}));
    EXPECT_EQ(f.SaveDialog->windowTitle(), QString::fromUtf8("Dorvekılacağı Yeni Dosya İsmi"));
    EXPECT_EQ(f.SaveDialog->nameFilters(), QStringList({QString::fromUtf8("Excel metin dosyası (*.CSV)"),
                                                         QString::fromUtf8("Excel çalışma kitabı (*.xlsx)")}));
    EXPECT_EQ(f.SaveDialog->selectedNameFilter(), QString::fromUtf8("Excel metin dosyası (*.CSV)"));
    EXPECT_TRUE(f.SaveDialog->defaultSuffix().isEmpty());
    EXPECT_TRUE(f.SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_TRUE(f.OpenDialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_TRUE(f.SaveDialog->testOption(QFileDialog::DontUseNativeDialog));
}

TEST_F(ExportCommandTest, AllFilesMeansEveryFileAlsoWithoutADot) {
    QFileDialog* d = Form_Dorvek->OpenDialog;
    d->show();
    auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* files = d->findChild<QFileSystemModel*>();
    ASSERT_NE(types, nullptr);
    ASSERT_NE(files, nullptr);
    types->setFocus();
    QTest::keyClick(types, Qt::Key_End); // as the user picks the last entry
    EXPECT_EQ(d->selectedNameFilter(), QString::fromUtf8("Tüm Dosyalar (*.*)"));
    EXPECT_EQ(files->nameFilters(), QStringList{"*"});
    QTest::keyClick(types, Qt::Key_Home);
    EXPECT_EQ(files->nameFilters(), QStringList{"*.DB"});
    d->hide();
}

TEST_F(ExportCommandTest, FormatSettingsAreReadAgainWhenTheLocaleChanges) {
    EXPECT_EQ(Form_Dorvek->FormatSettings().DecimalSeparator, ".");
    qputenv("LC_ALL", "tr_TR.UTF-8");
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(Form_Dorvek, &change);
    EXPECT_EQ(Form_Dorvek->FormatSettings().DecimalSeparator, ",");
    qputenv("LC_ALL", "C");
    QApplication::sendEvent(Form_Dorvek, &change);
    EXPECT_EQ(Form_Dorvek->FormatSettings().DecimalSeparator, ".");
}

// long.db: fields Id (auto-increment) and LONG (long integer); records (1, 1),
// (2, 2), (3, blank), read off its hex dump. Every cell is ten bytes wide.
TEST_F(ExportCommandTest, ConvertsAFixtureTableByteForByteWithOneBeep) {
    std::vector<bool> enabledWhileRunning;
    struct Watch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) onPaint();
            return false;
        }
    } watch;
    bool hourglass = true;
    watch.onPaint = [&] {
        if (Form_Dorvek->Bar->Progress() == 0) return;
        enabledWhileRunning.push_back(Form_Dorvek->b_Start->isEnabled());
        const QCursor* cursor = QApplication::overrideCursor();
        hourglass = hourglass && cursor && cursor->shape() == Qt::WaitCursor;
    };
    Form_Dorvek->Bar->installEventFilter(&watch);

    const QString target = dir + "/long.csv";
    Run(kFixtures + "/long.db", target);
    EXPECT_TRUE(saveShown);
    EXPECT_EQ(ReadAll(target), "Id        ,LONG      \r\n"
                               "1         ,1         \r\n"
                               "2         ,2         \r\n"
                               "3         ,          \r\n");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(buttonEnabledAtBeep);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_TRUE(shown.empty());
    ASSERT_FALSE(enabledWhileRunning.empty()); // the gauge moved during the run
    for (bool enabled : enabledWhileRunning) EXPECT_FALSE(enabled);
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(Form_Dorvek->Bar->Progress(), 0);
    EXPECT_EQ(Form_Dorvek->Bar->MaxValue(), 3);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The dialogs keep the last names: a second run starts where the first ended.
    EXPECT_EQ(Form_Dorvek->OpenDialog->selectedFiles().value(0), kFixtures + "/long.db");
    EXPECT_EQ(Form_Dorvek->SaveDialog->selectedFiles().value(0), target);
}

TEST_F(ExportCommandTest, ANameWithoutExtensionGetsDotCsv) {
    Run(kFixtures + "/long.db", dir + "/liste");
    EXPECT_EQ(ReadAll(dir + "/liste.Csv").substr(0, 23), "Id        ,LONG      \r\n");
    EXPECT_FALSE(QFile::exists(dir + "/liste"));
    EXPECT_EQ(beeps, 1);
}

// The save dialog's second choice writes a workbook: long.db as one sheet of
// typed cells, ".xlsx" added to a name without extension; the first choice
// stays the text file.
TEST_F(ExportCommandTest, TheSecondChoiceWritesAWorkbook) {
    const std::string expected = "long\n('Id', 'LONG')\n(1, 1)\n(2, 2)\n(3, None)\n";
    RunWorkbook(kFixtures + "/long.db", dir + "/liste");
    EXPECT_TRUE(saveShown);
    EXPECT_FALSE(QFile::exists(dir + "/liste"));
    EXPECT_FALSE(QFile::exists(dir + "/liste.Csv"));
    EXPECT_EQ(ReadWorkbook(dir + "/liste.xlsx"), expected);
    RunWorkbook(kFixtures + "/long.db", dir + "/tablo.XLSX");
    EXPECT_EQ(ReadWorkbook(dir + "/tablo.XLSX"), expected);
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    Run(kFixtures + "/long.db", dir + "/metin");
    EXPECT_EQ(ReadAll(dir + "/metin.Csv").substr(0, 23), "Id        ,LONG      \r\n");
}

// A memo longer than a cell holds: the workbook is written, the text cut at
// 32,767 characters, and one box says so after the beep.
TEST_F(ExportCommandTest, ACutTextIsToldInOneBoxAfterTheRun) {
    const std::string table = (dir + "/NOT.DB").toStdString();
    {
        test::MbWriter mb;
        test::ParadoxWriter w(table, test::Level::V7);
        w.AddField('M', 10, "Not");
        w.AddRecord({mb.Store('M', 10, std::string(40000, 'a'), test::BlobPlace::Single)});
        w.AddRecord({mb.Store('M', 10, std::string(32767, 'b'), test::BlobPlace::Single)});
        w.Finish();
        mb.Write((dir + "/NOT.MB").toStdString());
    }
    RunWorkbook(dir + "/NOT.DB", dir + "/not.xlsx");
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Icon, QMessageBox::Warning);
    EXPECT_EQ(shown[0].Text, QString::fromUtf8("Çalışma kitabı yazıldı, ancak 1 hücrenin metni Excel'in 32767 karakter "
                                               "sınırında kesildi."));
    EXPECT_EQ(ReadWorkbook(dir + "/not.xlsx"),
              "NOT\n('Not',)\n('" + std::string(32767, 'a') + "',)\n('" + std::string(32767, 'b') + "',)\n");
}

TEST_F(ExportCommandTest, AWorkbookThatCannotBeMadeShowsWhatFailed) {
    const QString target = dir + "/yok/klasor/olamaz\x01/liste.xlsx";
    QFile(dir + "/yok").open(QIODevice::WriteOnly); // a file where a folder would have to be
    RunWorkbook(kFixtures + "/long.db", target);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].Text.startsWith(QString::fromUtf8("Yeni dosya oluşturulamadı: "))) << shown[0].Text.toStdString();
}

TEST_F(ExportCommandTest, CancellingEitherDialogDoesNothing) {
    Run(QString(), QString());
    EXPECT_FALSE(saveShown);
    Run(kFixtures + "/long.db", QString());
    EXPECT_TRUE(saveShown);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_TRUE(QDir(dir).isEmpty());
}

TEST_F(ExportCommandTest, OnlyTheExtensionDotDbInAnyCaseGoesOn) {
    struct Case {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"MUSTERI.db", true}, {"musteri.Db", true},     {"musteri.DB", true},     {"musteri.dbf", false},
        {"musteri", false},   {"musteri.db.bak", false}, {"kayit.db/musteri", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(dir + "/" + c.name, QString()); // cancel the save dialog if it comes
        EXPECT_EQ(saveShown, c.accepted);
    }
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(ExportCommandTest, ASourceThatDoesNotExistBeepsOnceAndShowsWhatFailed) {
    const QString source = dir + "/yok.db";
    const QString target = dir + "/yok.csv";
    Run(source, target);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(buttonEnabledAtBeep);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(shown.size(), 1u);
    const QString prefix = QString::fromUtf8("Paradox dosyası açılamadı: ") + source + "\n";
    EXPECT_TRUE(shown[0].Text.startsWith(prefix)) << shown[0].Text.toStdString();
    EXPECT_GT(shown[0].Text.size(), prefix.size()); // the engine's message follows
    EXPECT_EQ(shown[0].Caption, "Dorvek v1.0");
    EXPECT_EQ(shown[0].Icon, QMessageBox::Critical);

    // The program goes on: the next run works.
    Run(kFixtures + "/long.db", target);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(ReadAll(target).substr(0, 23), "Id        ,LONG      \r\n");
}

// A name with a terminal's escape sequence in it: the box shows the escape, not the control character.
TEST_F(ExportCommandTest, ControlCharactersOfNamesShowEscaped) {
    const QString source = dir + QString::fromUtf8("/\x1b[31m\xC5\x9Firket\x07.db");
    Run(source, dir + "/x.csv");
    ASSERT_EQ(shown.size(), 1u);
    const QString name = dir + QString::fromUtf8("/\\033[31m\xC5\x9Firket\\007.db");
    EXPECT_TRUE(shown[0].Text.startsWith(QString::fromUtf8("Paradox dosyası açılamadı: ") + name + "\n"))
        << shown[0].Text.toStdString();
    EXPECT_TRUE(shown[0].Text.contains("'" + name + "'")) << "the engine's message names it too";
    EXPECT_FALSE(shown[0].Text.contains(QChar(0x1B)));
    EXPECT_FALSE(shown[0].Text.contains(QChar(0x07)));
}

// Creating the target anew would empty the table while it is read: the table
// itself and its other files are refused, whatever the spelling, before
// anything is made; the box says which.
TEST_F(ExportCommandTest, TheTableAndItsOwnFilesAreNeverTheTarget) {
    const QString table = dir + "/self.db";
    ASSERT_TRUE(QFile::copy(kFixtures + "/long.db", table));
    const std::string bytes = ReadAll(table);
    {
        QFile memo(dir + "/SELF.MB");
        ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
        memo.write("memo");
    }
    ASSERT_TRUE(QFile::link(table, dir + "/link.Csv"));
    const QString itself = QString::fromUtf8("Hedef dosya kaynak tablonun kendisi: ");
    const QString itsFile = QString::fromUtf8("Hedef dosya kaynak tablonun bir dosyası: ");
    struct Case {
        QString target;
        QString said;
    };
    const Case cases[] = {
        {table, itself + table},
        {dir + "/link", itself + dir + "/link.Csv"}, // ".Csv" is added first
        {dir + "/yeni/../self.db", itself + table}, // the dialog hands the name on cleaned
        {dir + "/SELF.MB", itsFile + dir + "/SELF.MB"},
        {dir + "/./SELF.MB", itsFile + dir + "/SELF.MB"},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        shown.clear();
        Run(table, c.target);
        EXPECT_EQ(beeps, ++runs);
        EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Text.toStdString(), (c.said + ".").toStdString()); // the box adds the full stop
        EXPECT_EQ(ReadAll(table), bytes);
        EXPECT_EQ(ReadAll(dir + "/SELF.MB"), "memo");
        EXPECT_FALSE(QFile::exists(dir + "/yeni"));
    }
}

// The save dialog run after run in the folder of an existing file: its full
// path, then its bare name, then the full path again. "Kaydet" is enabled and
// Return takes each.
TEST_F(ExportCommandTest, TheSaveDialogTakesTheFullPathOfAnExistingFileRunAfterRun) {
    const QString target = dir + "/eski.csv";
    int runs = 0;
    for (const QString& typed : {target, QString("eski.csv"), target}) {
        SCOPED_TRACE(typed.toStdString());
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("eski");
        }
        Form_Dorvek->SaveDialog->setDirectory(dir);
        bool saveEnabled = false;
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, test::TypeKeysAndReturn(typed, &saveEnabled));
        Form_Dorvek->ExportChosenTable(kFixtures + "/long.db");
        DropTimers();
        EXPECT_TRUE(saveEnabled);
        EXPECT_EQ(beeps, ++runs);
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(ReadAll(target).substr(0, 23), "Id        ,LONG      \r\n");
    }
}

// Both dialogs take every spelling of a name, typed key by key and confirmed
// with Return: the bare name, relative and absolute paths, of a file that
// exists or not, in the dialog's folder or elsewhere.
TEST_F(ExportCommandTest, BothDialogsTakeEverySpellingOfAName) {
    const std::string longCsv = "Id        ,LONG      \r\n"
                                "1         ,1         \r\n"
                                "2         ,2         \r\n"
                                "3         ,          \r\n";
    const QString up = "../" + QFileInfo(dir).fileName();
    ASSERT_TRUE(QDir().mkpath(dir + "/alt"));
    ASSERT_TRUE(QFile::copy(kFixtures + "/long.db", dir + "/long.db"));
    ASSERT_TRUE(QFile::copy(kFixtures + "/long.db", dir + "/alt/long.db"));
    struct Case {
        QString source;
        QString target;
        QString written;
    };
    const Case cases[] = {
        // Absolute paths of existing files in the dialog's folder, first, while
        // the dialogs are new.
        {dir + "/long.db", dir + "/eski.csv", dir + "/eski.csv"},
        {"long.db", "eski.csv", dir + "/eski.csv"},
        {"./long.db", dir + "/yeni1.csv", dir + "/yeni1.csv"},
        {"alt/long.db", "alt/eski.csv", dir + "/alt/eski.csv"},
        {dir + "/alt/long.db", dir + "/alt/eski.csv", dir + "/alt/eski.csv"},
        {up + "/long.db", up + "/eski.csv", dir + "/eski.csv"},
        {kFixtures + "/long.db", "yeni2.csv", dir + "/yeni2.csv"},
        {"long.db", "./eski.csv", dir + "/eski.csv"},
        {"long.db", "alt/yeni3.csv", dir + "/alt/yeni3.csv"},
        {"long.db", dir + "/alt/yeni4.csv", dir + "/alt/yeni4.csv"},
        {"long.db", dir + "/klasor/yeni5.csv", dir + "/klasor/yeni5.csv"}, // a folder still to be made
        {"long.db", "yeni6", dir + "/yeni6.Csv"},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.source + " -> " + c.target).toStdString());
        shown.clear();
        for (const QString& old : {dir + "/eski.csv", dir + "/alt/eski.csv"}) {
            QFile file(old);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("eski");
        }
        Form_Dorvek->OpenDialog->setDirectory(dir);
        Form_Dorvek->SaveDialog->setDirectory(dir);
        bool openEnabled = false, saveEnabled = false;
        test::WhenShown(TimerScope(), Form_Dorvek->OpenDialog, test::TypeKeysAndReturn(c.source, &openEnabled));
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, test::TypeKeysAndReturn(c.target, &saveEnabled));
        QTest::mouseClick(Form_Dorvek->b_Start, Qt::LeftButton);
        DropTimers();
        EXPECT_TRUE(openEnabled);
        EXPECT_TRUE(saveEnabled);
        EXPECT_EQ(beeps, ++runs);
        EXPECT_TRUE(shown.empty()) << shown.front().Text.toStdString();
        EXPECT_EQ(ReadAll(c.written), longCsv);
    }

    // A table that is not there is taken too, in either spelling: the run then
    // says that it does not open.
    for (const QString& source : {QString("yok.db"), dir + "/yok.db"}) {
        SCOPED_TRACE(source.toStdString());
        shown.clear();
        Form_Dorvek->OpenDialog->setDirectory(dir);
        Form_Dorvek->SaveDialog->setDirectory(dir);
        test::WhenShown(TimerScope(), Form_Dorvek->OpenDialog, test::TypeKeysAndReturn(source));
        test::WhenShown(TimerScope(), Form_Dorvek->SaveDialog, test::TypeKeysAndReturn("yok.csv"));
        QTest::mouseClick(Form_Dorvek->b_Start, Qt::LeftButton);
        DropTimers();
        EXPECT_EQ(beeps, ++runs);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].Text.startsWith(QString::fromUtf8("Paradox dosyası açılamadı: ") + dir + "/yok.db\n"))
            << shown[0].Text.toStdString();
        EXPECT_FALSE(QFile::exists(dir + "/yok.csv"));
    }
}

TEST_F(ExportCommandTest, ATargetThatCannotBeCreatedShowsWhatFailed) {
    // A directory nobody may write to; root may write anywhere but /sys.
    QString readOnly = dir + "/salt-okunur";
    if (::geteuid() == 0) {
        readOnly = "/sys";
    } else {
        QDir().mkpath(readOnly);
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString target = readOnly + "/liste.csv";
    Run(kFixtures + "/long.db", target);
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(Form_Dorvek->b_Start->isEnabled());
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text.toStdString(),
              (QString::fromUtf8("Yeni dosya oluşturulamadı: ") + target + "\nFile access denied.").toStdString()); // the box adds the full stop
}

} // namespace
