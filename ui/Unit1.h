#pragma once
// The program's one window: the Start button, the progress gauge, the logo, the
// usage notes and the footer link.

#include "Controls.h"
#include "Gauge.h"
#include "Image.h"
#include "Panel.h"
#include "RxLabel.h"

#include "ScreenCursor.h"

#include "locale/LocaleService.h"
#include "engine/EngineCheck.h"
#include "engine/Table.h"
#include "export/ExportRun.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QDragEnterEvent;
class QDropEvent;

namespace dorvek {

// The maker of the program, as the window names it.
inline constexpr const char* kMakerName = "Mavikum Yazılım";
inline constexpr const char* kMakerWebAddress = "http://www.mavikum.example";
inline constexpr const char* kMakerEmail = "destek@mavikum.example";

class TForm_Dorvek : public QWidget {
    Q_OBJECT
public:
    TForm_Dorvek();
    ~TForm_Dorvek() override;

    TBitBtn* b_Start;
    std::unique_ptr<TTable> DefTable;
    TOpenDialog* OpenDialog;
    TSaveDialog* SaveDialog;
    TMemo* Notlar;
    TPanel* Panel1;
    TGauge* Bar;
    TPanel* Panel2;
    TImage* Image1;
    TRxLabel* RxLabel1;
    TPanel* Panel3;
    TPanel* Panel4;

    void b_StartClick(QObject* Sender);
    // The export command from the chosen source on, as after the open dialog: a
    // source that is not a .DB table is ignored without a message.
    void ExportChosenTable(const QString& source);
    // The same once the message loop gets to it (at start, with the window up; after
    // a drop has ended); nothing when Start is disabled then (the engine check failed).
    void ExportChosenTableLater(const QString& source);
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void RxLabel1MouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void RxLabel1MouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void CheckEngine();
    // Writes the table to fileName as the export run does, with the window's gauge,
    // the screen's cursor and the locale's format settings; a target that is the
    // table or one of its files is refused first. failure, when given, tells why
    // a run ended quietly with false.
    bool ExportTable(TTable& table, const QString& fileName, TExportFailure* failure = nullptr);
    // The same into an Excel workbook, the save dialog's second choice;
    // cutTexts gets how many texts were cut at Excel's limit.
    bool ExportWorkbook(TTable& table, const QString& fileName, TExportFailure* failure = nullptr,
                        std::uint64_t* cutTexts = nullptr);

    // The engine the check reaches; set before the window is created (tests bind fakes).
    static const TEngineEntryPoints* EngineEntries;
    // Opens a web address with the desktop's handler; replaced in tests.
    static std::function<bool(const QUrl&)> OpenUrl;
    // The system's default beep; replaced in tests.
    static std::function<void()> Beep;

    // The format settings the next export uses.
    const TFormatSettings& FormatSettings() const { return locale_.Settings(); }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A .DB file dropped on the window while Start is enabled is the chosen table.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The dropped table, when what is dragged is one .DB file and Start is enabled.
    QString DroppedTable(const QDropEvent* event) const;

    bool placed_ = false;
    TLocaleService locale_;
    TQtScreenCursor screen_;
};

// The one main window, filled in before its construction begins.
extern TForm_Dorvek* Form_Dorvek;

} // namespace dorvek
