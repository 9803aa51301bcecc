#include "Unit1.h"

#include "RxHints.h"
#include "app/Application.h"
#include "app/Fonts.h"
#include "app/MessageText.h"
#include "app/SystemColours.h"
#include "export/DisplayName.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeData>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>

// The pictures live in a static library: their resources are registered by hand.
static void InitPictures() { Q_INIT_RESOURCE(dorvek); }

namespace dorvek {

TForm_Dorvek* Form_Dorvek = nullptr;
const TEngineEntryPoints* TForm_Dorvek::EngineEntries = &OurEngine();
std::function<bool(const QUrl&)> TForm_Dorvek::OpenUrl = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
};
std::function<void()> TForm_Dorvek::Beep = [] { QApplication::beep(); };

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A filter in the class library's form, "label|pattern|label|pattern", as Qt's
// name filters; a label that already ends in its pattern stays as it is.
QStringList NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken in pairs and a last label without a pattern is dropped. "Text|*.txt" becomes
    // "Text (*.txt)", while "Paradox 3.5 (*.DB)|*.DB" keeps its label unchanged.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& label = parts[i];
        const QString& pattern = parts[i + 1];
        out << (label.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))
                    ? label
                    : label + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return out;
}

// The extension of a file name: from the last "." after the last "/", dot
// included; empty when there is none.
QString ExtractFileExt(const QString& fileName) {
    // A missing character gives -1. In "/a.b/file" the dot is at 2 and the slash at 4, so the
    // result is empty; with neither present, -1 > -1 is false and it is empty too.
    int dot = fileName.lastIndexOf(QLatin1Char('.'));
    int slash = fileName.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? fileName.mid(dot) : QString();
}

// The engine and the export run get paths as bytes in the file system's encoding, which is why
// names in a failure are converted to UTF-8 before they are shown.
std::string FileSystemName(const QString& name) { return QFile::encodeName(name).toStdString(); }

QStringList NotesLines() {
    return {
        U("KULLANIM ŞEKLİ:"),
        U("1. Önce dorvekılacak paradox dosyasının yedeğini alın,"),
        U("2. Üstteki dorvek buttonunu tıklayın,"),
        U("3. Paradox dosyasını seçin (*.DB),"),
        U("4. Yeni dosya ismini girin (Ör:Deneme.csv) Dikkat!: Var olan dosya silinir!"),
        U("5. ÖNEMLİ: Yeni oluşan Excel .Csv dosyasını ilk olarak, iconunu tıklayarak açın."),
        U("    Excel den File\\Open kullanmayın. Daha sonra istediğiniz formatta kaydedin."),
        U("6. Sadece alfasayısal, sayısal, tarih ve saat tipindeki bilgiler dorvekılacaktır."),
        QString(),
        U("NOT:"),
        U("1. Bu program ücretsizdir; değiştirilmeden kopyalanabilir ve dağıtılabilir, satılamaz."),
        U("2. Kullanımdan doğacak zararlardan Mavikum Yazılım sorumlu tutulamaz."),
        QString(),
        U("Dorvek v1.0  Telif Hakkı © 2002 Mavikum Yazılım"),
        U("E-posta: destek@mavikum.example"),
        U("Web: http://www.mavikum.example"),
    };
}

} // namespace

TForm_Dorvek::TForm_Dorvek()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    InitPictures();
    setObjectName(QStringLiteral("Form_Dorvek"));
    setWindowTitle(QStringLiteral("Dorvek v1.0"));
    setWindowIcon(QIcon(QStringLiteral(":/dorvek/icon.png")));
    setFixedSize(466, 324);
    setFont(WindowsFont(QStringLiteral("MS Sans Serif"), -13, true));
    setAutoFillBackground(true);
    setAcceptDrops(true); // a table dropped on the window

    // In creation order, which is also the stacking order among siblings.
    RxLabel1 = new TRxLabel(this);
    RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
    RxLabel1->setGeometry(0, 306, 466, 18);
    RxLabel1->Caption = U("Telif Hakkı © 2002 Mavikum Yazılım  -  http://www.mavikum.example");
    RxLabel1->Alignment = taCenter;
    RxLabel1->setFont(WindowsFont(QStringLiteral("MS Sans Serif"), -13, false, true));
    RxLabel1->FontColor = ColorFromTColor(clNavy);
    RxLabel1->Color = cl3DLight();
    RxLabel1->ShadowPos = spRightBottom;
    RxLabel1->setCursor(Qt::PointingHandCursor);
    SetHint(RxLabel1, U("Internet\nSayfamızı Ziyaret\nEttiniz mi?"));
    SetShowHint(RxLabel1, true);
    RxLabel1->OnMouseDown = [this](QObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        RxLabel1MouseDown(s, b, sh, x, y);
    };
    RxLabel1->OnMouseUp = [this](QObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        RxLabel1MouseUp(s, b, sh, x, y);
    };

    Panel4 = new TPanel(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setGeometry(0, 0, 466, 53);
    Panel4->Color = cl3DLight();
    Panel4->Caption = QStringLiteral("Panel4");

    b_Start = new TBitBtn(this);
    b_Start->setObjectName(QStringLiteral("b_Start"));
    b_Start->setGeometry(5, 6, 455, 40);
    b_Start->setText(U("Paradox dosyasını Excel (Csv) dosya formatına dorvek..."));
    b_Start->setFont(WindowsFont(QStringLiteral("Arial"), -15, true));
    b_Start->setIcon(QIcon(QStringLiteral(":/dorvek/start.png")));
    b_Start->setIconSize(QSize(32, 32));
    b_Start->setCursor(Qt::PointingHandCursor);
    b_Start->setAutoDefault(false);
    SetHint(b_Start, U("Paradox\nVeri Dosyasını\nDorvekmak İçin\nTıklayın..."));
    SetShowHint(b_Start, true);
    b_Start->setEnabled(false);
    connect(b_Start, &QPushButton::clicked, this, [this] { b_StartClick(b_Start); });

    Notlar = new TMemo(this);
    Notlar->setObjectName(QStringLiteral("Notlar"));
    Notlar->setGeometry(69, 84, 392, 214);
    Notlar->setFont(WindowsFont(QStringLiteral("MS Sans Serif"), -11));
    Notlar->setReadOnly(true);
    Notlar->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Notlar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Notlar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Notlar->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Notlar->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Notlar->document()->setDocumentMargin(1);
    {
        QPalette pal = Notlar->palette();
        pal.setColor(QPalette::Base, clInfoBk());
        pal.setColor(QPalette::Text, clWindowText());
        Notlar->setPalette(pal);
    }
    Notlar->viewport()->setCursor(Qt::ArrowCursor);
    Notlar->setPlainText(NotesLines().join(QLatin1Char('\n')));

    DefTable = std::make_unique<TTable>();

    OpenDialog = new TOpenDialog(this, U("Paradox Dosyasını Aç"));
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::AnyFile); // neither path nor file has to exist
    OpenDialog->setNameFilters(NameFilters(
        U("Paradox 3.5 (*.DB)|*.DB|Paradox 4.0 (*.DB)|*.DB|Paradox 5.0 (*.DB)|*.DB|Paradox 7.0 (*.DB)|*.DB|"
          "Tüm Dosyalar (*.*)|*.*")));
    // "*.*" means every file, also one without a dot in its name.
    connect(OpenDialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        if (filter.endsWith(QLatin1String("(*.*)")))
            if (auto* files = OpenDialog->findChild<QFileSystemModel*>()) files->setNameFilters({QStringLiteral("*")});
    });

    SaveDialog = new TSaveDialog(this, U("Dorvekılacağı Yeni Dosya İsmi"));
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setDefaultSuffix(QString());
    SaveDialog->setNameFilters(
        NameFilters(U("Excel metin dosyası (*.CSV)|*.CSV|Excel çalışma kitabı (*.xlsx)|*.xlsx")));
    SaveDialog->selectNameFilter(SaveDialog->nameFilters().value(0));

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(5, 58, 457, 21);
    Panel1->BevelOuter = bvLowered;

    Bar = new TGauge(Panel1);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setGeometry(Panel1->ClientRect());

    Panel2 = new TPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(5, 84, 59, 214);
    Panel2->Color = Qt::black;
    Panel2->BevelInner = bvRaised;
    Panel2->BevelOuter = bvLowered;

    Image1 = new TImage(Panel2);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->AutoSize = true;
    Image1->move(2, 2);
    Image1->SetPicture(QPixmap(QStringLiteral(":/dorvek/logo.png")));
    SetHint(Image1, U("Mavikum Yazılım\nVerinin yolunu açar"));
    SetShowHint(Image1, true);

    Panel3 = new TPanel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(0, 304, 466, 2);
    Panel3->BevelOuter = bvLowered;

    // b_Start before Notlar; the panels take no focus.
    b_Start->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(b_Start, Notlar);

    if (TApplication* app = Application())
        app->CreationGuard([this] { FormCreate(this); });
    else
        FormCreate(this);
}

TForm_Dorvek::~TForm_Dorvek() = default;

// The callback dereferences Form_Dorvek without a test, so it must already point to this window.
// The dorvek:: prefix selects the free function, which this method's name would otherwise hide.
void TForm_Dorvek::CheckEngine() {
    // The check reaches the button through the program-wide reference: the window is
    // still under construction here.
    dorvek::CheckEngine(*EngineEntries, [] { Form_Dorvek->b_Start->setEnabled(true); });
}

void TForm_Dorvek::b_StartClick(QObject*) {
    if (OpenDialog->exec() != QDialog::Accepted) return;
    // An empty selection gives an empty name, which has no .DB extension and is therefore ignored.
    ExportChosenTable(OpenDialog->selectedFiles().value(0));
}

void TForm_Dorvek::ExportChosenTable(const QString& source) {
    if (QLocale::system().toUpper(ExtractFileExt(source)) != QLatin1String(".DB")) return;
    if (SaveDialog->exec() != QDialog::Accepted) return;
    const QString target = SaveDialog->selectedFiles().value(0);
    // The second choice of the save dialog: a workbook instead of the text file.
    const bool workbook = SaveDialog->selectedNameFilter() == SaveDialog->nameFilters().value(1);

    b_Start->setEnabled(false);
    repaint();

    TExportFailure failure;
    bool written = false;
    std::uint64_t cutTexts = 0;
    try {
        const int slash = source.lastIndexOf(QLatin1Char('/'));
        DefTable->DatabaseName = FileSystemName(source.left(slash + 1));
        DefTable->TableName = FileSystemName(source.mid(slash + 1));
        written = workbook ? ExportWorkbook(*DefTable, target, &failure, &cutTexts) : ExportTable(*DefTable, target, &failure);
    } catch (...) {
        b_Start->setEnabled(true);
        Beep();
        throw;
    }
    b_Start->setEnabled(true);
    Beep();

    // Excel holds 32,767 characters in a cell: the workbook is written, and says what it cut.
    if (written && cutTexts != 0)
        if (TApplication* app = Application())
            app->ShowMessage(U("Çalışma kitabı yazıldı, ancak ") + QString::number(cutTexts) +
                                 U(" hücrenin metni Excel'in 32767 karakter sınırında kesildi."),
                             QMessageBox::Warning);
    // A run that ended quietly wrote no file: say so rather than look finished.
    if (written || failure.Step == TExportFailure::None) return;
    // The file's name and the message come as the system gives them; the box shows
    // UTF-8, with control characters escaped.
    TExportFailure shown = failure;
    shown.FileName = DisplayName(MessageToUtf8(failure.FileName));
    shown.Message = DisplayName(MessageToUtf8(failure.Message));
    const TFailureText text = DescribeExportFailure(shown, DisplayName(source.toStdString()));
    throw Exception(text.Detail.empty() ? text.Headline : text.Headline + "\n" + text.Detail);
}

bool TForm_Dorvek::ExportWorkbook(TTable& table, const QString& fileName, TExportFailure* failure,
                                  std::uint64_t* cutTexts) {
    return dorvek::ExportWorkbook(table, FileSystemName(fileName), *Bar, screen_, locale_.Settings(), failure,
                                  cutTexts);
}

bool TForm_Dorvek::ExportTable(TTable& table, const QString& fileName, TExportFailure* failure) {
    // A target that is one of the table's files is refused there.
    return dorvek::ExportTable(table, FileSystemName(fileName), *Bar, screen_, locale_.Settings(), failure);
}

void TForm_Dorvek::changeEvent(QEvent* event) {
    // Settings are read again between runs: no event reaches the window during one.
    if (event->type() == QEvent::LocaleChange) locale_.Reread();
    QWidget::changeEvent(event);
}

void TForm_Dorvek::ExportChosenTableLater(const QString& source) {
    QTimer::singleShot(0, this, [this, source] {
        if (!b_Start->isEnabled()) return;
        // Nobody picked this file in the open dialog, whose filter keeps to
        // tables that exist: a name the run cannot take is told, not passed over.
        const std::string shown = DisplayName(source.toStdString());
        if (!QFileInfo(source).isFile()) throw Exception("Tablo bulunamadı: " + shown);
        if (QLocale::system().toUpper(ExtractFileExt(source)) != QLatin1String(".DB"))
            throw Exception("Yalnızca .DB uzantılı Paradox tabloları dönüştürülür: " + shown +
                            "\nTabloyu .DB uzantılı bir adla kopyalayıp onu açın");
        ExportChosenTable(source);
    });
}

QString TForm_Dorvek::DroppedTable(const QDropEvent* event) const {
    // No run is going on and no dialog is up: the window would take a click on Start.
    const QMimeData* data = event->mimeData();
    if (!b_Start->isEnabled() || QApplication::activeModalWidget() || !data || !data->hasUrls()) return QString();
    // The table is read, never taken: a move would have the file manager delete it.
    if (!(event->possibleActions() & Qt::CopyAction)) return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return QString();
    // One file of any name: one that is no .DB table is told once dropped.
    const QString file = urls.first().toLocalFile();
    if (QFileInfo(file).isDir()) return QString();
    return file;
}

void TForm_Dorvek::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedTable(event).isEmpty()) {
        event->ignore(); // refused: the pointer says so
        return;
    }
    // The action is set to copy and confirmed with accept(); acceptProposedAction() would bring
    // back a proposed move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TForm_Dorvek::dropEvent(QDropEvent* event) {
    const QString source = DroppedTable(event);
    if (source.isEmpty()) {
        event->ignore();
        return;
    }
    // This is the action reported back to the drag's source, so it must be copy here as well.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The file manager waits for the drop to end: the dialogs come after it.
    ExportChosenTableLater(source);
}

void TForm_Dorvek::FormCreate(QObject*) {
    CheckEngine();
    // textCursor() returns a copy, so the moved caret takes effect only through setTextCursor().
    // Position 0 puts it at the start of the notes.
    QTextCursor caret = Notlar->textCursor();
    caret.setPosition(0);
    Notlar->setTextCursor(caret);
    // Applies to every hint of the application, not just this window's. The shadow of 2 and the
    // tail of 12 make a hint window 14 pixels wider and higher than its bubble.
    SetHintStyle(hsEllipse, 2, true, taCenter);
}

void TForm_Dorvek::FormShow(QObject*) {
    // Clears just these two states, since the layout is made for one fixed size; a minimized state
    // is kept.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TForm_Dorvek::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, for instance on restoring a minimized
    // window, and must not move it. placed_ does the same for a later show() after a hide().
    if (!event->spontaneous()) {
        FormShow(this);
        if (!placed_) {
            // Centred on the screen the first time.
            placed_ = true;
            // The whole screen counts, task bars included: on 1920 x 1080 at the origin the centre
            // is (959, 539) and the window's corner goes to (727, 378). Without a screen the
            // position is left alone.
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                QRect r(QPoint(0, 0), size());
                r.moveCenter(screen->geometry().center());
                move(r.topLeft());
            }
        }
    }
    QWidget::showEvent(event);
}

// Sender must be a TRxLabel, as the cast is unchecked. FontColor is a plain field, so the label
// has to be repainted by hand.
void TForm_Dorvek::RxLabel1MouseDown(QObject* Sender, TMouseButton, TShiftState, int, int) {
    auto* label = static_cast<TRxLabel*>(Sender);
    label->FontColor = ColorFromTColor(clBlue);
    label->repaint();
}

// Qt sends the release to the pressed label even when the pointer has left it, so the colour is
// always put back and the position decides whether the link opens. For the 466 x 18 label (466,
// 18) still counts and (467, 18) does not. The button is ignored, so a right click opens the link
// too.
void TForm_Dorvek::RxLabel1MouseUp(QObject* Sender, TMouseButton, TShiftState, int X, int Y) {
    auto* label = static_cast<TRxLabel*>(Sender);
    label->FontColor = ColorFromTColor(clNavy);
    label->repaint();
    // Both ends inclusive: the column right of the label and the row below it count.
    if (X >= 0 && X <= label->width() && Y >= 0 && Y <= label->height())
        OpenUrl(QUrl(QString::fromLatin1(kMakerWebAddress))); // a failure stays silent
}

} // namespace dorvek
