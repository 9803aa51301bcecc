#include "Application.h"

#include "MessageText.h"
#include "Fonts.h"
#include "engine/Exceptions.h"

#include <QCursor>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

namespace dorvek {

QPalette DesktopPalette() {
    QPalette p;
    const QColor face(0xF0, 0xF0, 0xF0);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3));
    p.setColor(QPalette::Dark, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Mid, QColor(0xA0, 0xA0, 0xA0));
    p.setColor(QPalette::Shadow, QColor(0x69, 0x69, 0x69));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, face);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6D, 0x6D, 0x6D));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6D, 0x6D, 0x6D));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
    return p;
}

void SetHint(QWidget* control, const QString& hint) { control->setProperty(kHintProperty, hint); }
void SetShowHint(QWidget* control, bool on) { control->setProperty(kShowHintProperty, on); }
QString HintOf(const QWidget* control) { return control->property(kHintProperty).toString(); }
bool ShowsHint(const QWidget* control) { return control->property(kShowHintProperty).toBool(); }

std::string WithFullStop(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E) message += '.';
    return message;
}

TApplication* Application() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    setPalette(DesktopPalette());
    hintColor_ = TColorFromQColor(clInfoBk());
    hintWindowClass_ = [] { return std::make_unique<THintWindow>(); };
    hintPauseTimer_.setSingleShot(true);
    hintHideTimer_.setSingleShot(true);
    // Coarse timers may fire a little early; the pauses are promises to the user.
    hintPauseTimer_.setTimerType(Qt::PreciseTimer);
    hintHideTimer_.setTimerType(Qt::PreciseTimer);
    connect(&hintPauseTimer_, &QTimer::timeout, this, [this] { HintPauseExpired(); });
    connect(&hintHideTimer_, &QTimer::timeout, this, [this] { HideHintWindow(); });
    ErrorBoxSeam = [this](const TErrorBoxContent& content) { ShowErrorBox(content); };
}

TApplication::~TApplication() {
    hintWindow_.reset();
}

void TApplication::Initialize() {
    LoadFonts();
    setFont(WindowsFont(QStringLiteral("MS Sans Serif"), -11));
    // The file dialogs speak the user's language, as the system's own dialogs do.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

void TApplication::SetTitle(const QString& title) {
    // The error box's caption; the taskbar shows the main window's own caption.
    title_ = title;
}

void TApplication::SetShowHint(bool on) {
    showHint_ = on;
    if (!on) CancelHint();
}

// ---- error box ------------------------------------------------------------

void TApplication::HandleException(const std::exception& e) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (dynamic_cast<const EAbort*>(&e)) return;
    TErrorBoxContent content;
    content.Text = MessageToQString(WithFullStop(e.what()));
    content.Caption = title_;
    ErrorBoxSeam(content);
}

void TApplication::ShowMessage(const QString& text, QMessageBox::Icon icon) {
    TErrorBoxContent content;
    content.Text = text;
    content.Caption = title_;
    content.Icon = icon;
    ErrorBoxSeam(content);
}

void TApplication::HandleUnknownException() {
    HandleException(Exception("Bilinmeyen hata"));
}

void TApplication::ShowErrorBox(const TErrorBoxContent& content) {
    QPointer<QWidget> active = activeWindow();
    CancelHint();
    // Application-modal: every other window of the program is disabled while it is up.
    // Messages end their lines with line feed and carriage return; Qt breaks a line
    // at the line feed alone.
    QString text = content.Text;
    text.replace(QLatin1String("\n\r"), QLatin1String("\n")).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(content.Icon, content.Caption, text, content.Buttons);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (active) {
        active->activateWindow();
        active->raise();
    }
}

void TApplication::CreationGuard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleUnknownException();
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        TrackHint(receiver, event);
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleUnknownException();
    }
    return false;
}

// ---- start-up and run ---------------------------------------------------------

void TApplication::ShowMainForm(TShowCommand show) {
    if (!mainForm_) return;
    switch (show) {
    case swShowMaximized:
        mainForm_->setWindowState(mainForm_->windowState() | Qt::WindowMaximized);
        mainForm_->show();
        break;
    case swShowMinNoActive:
        mainForm_->setAttribute(Qt::WA_ShowWithoutActivating);
        mainForm_->showMinimized();
        break;
    case swShowNormal:
        mainForm_->show();
        break;
    }
}

int TApplication::Run(TShowCommand show) {
    ShowMainForm(show);
    return exec();
}

// ---- hints --------------------------------------------------------------------

namespace {

// The control whose hint applies at w: w or its nearest parent with a hint.
QWidget* HintControlAt(QWidget* w) {
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (ShowsHint(w) && !HintOf(w).isEmpty()) return w;
    return nullptr;
}

} // namespace

THintWindow* TApplication::HintWindow() {
    if (!hintWindow_) hintWindow_ = hintWindowClass_();
    return hintWindow_.get();
}

void TApplication::SetHintWindowClass(THintWindowClass windowClass) {
    bool showing = hintWindow_ && hintWindow_->isVisible();
    QString hint = showing ? hintWindow_->Hint() : QString();
    hintWindowClass_ = std::move(windowClass);
    hintWindow_.reset();
    if (showing) HintWindow()->ActivateHint(QCursor::pos(), hint);
}

void TApplication::ActivateHintFor(QWidget* control, const QPoint& cursorPos) {
    hintControl_ = control;
    HintWindow()->ActivateHint(cursorPos, HintOf(control));
    hintHideTimer_.start(hintHidePause_);
}

void TApplication::HideHintWindow() {
    hintHideTimer_.stop();
    if (hintWindow_) hintWindow_->hide();
}

void TApplication::CancelHint() {
    hintPauseTimer_.stop();
    HideHintWindow();
    hintControl_ = nullptr;
}

void TApplication::HintPauseExpired() {
    QWidget* control = hintControl_;
    if (!control || !showHint_ || !control->isVisible()) return;
    if (HintControlAt(QApplication::widgetAt(QCursor::pos())) != control) return;
    HintWindow()->ActivateHint(QCursor::pos(), HintOf(control));
    hintHideTimer_.start(hintHidePause_);
}

void TApplication::TrackHint(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter: {
        auto* w = qobject_cast<QWidget*>(receiver);
        if (!w || (hintWindow_ && w == hintWindow_.get())) return;
        QWidget* control = HintControlAt(w);
        if (!control || control == hintControl_) return;
        // Moving straight on from a showing hint brings the next one up sooner.
        bool showing = hintWindow_ && hintWindow_->isVisible();
        HideHintWindow();
        hintControl_ = control;
        if (showHint_) hintPauseTimer_.start(showing ? hintShortPause_ : hintPause_);
        break;
    }
    case QEvent::Leave: {
        auto* w = qobject_cast<QWidget*>(receiver);
        if (!w || !hintControl_ || w != hintControl_) return;
        QWidget* under = QApplication::widgetAt(QCursor::pos());
        if (hintWindow_ && under == hintWindow_.get()) return; // the hint itself came up under the pointer
        QWidget* next = HintControlAt(under);
        if (next && next != hintControl_) {
            // The Enter of the next control follows; it starts the short pause.
            hintPauseTimer_.stop();
            hintControl_ = nullptr;
            return;
        }
        CancelHint();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ApplicationDeactivate:
        if (hintControl_ || (hintWindow_ && hintWindow_->isVisible())) {
            hintPauseTimer_.stop();
            HideHintWindow();
        }
        break;
    default:
        break;
    }
}

} // namespace dorvek
