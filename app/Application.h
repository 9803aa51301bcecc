#pragma once
// The application object: the program's title and hint settings, the hints
// themselves, the error box for every exception that leaves event delivery, the
// creation guard and the main window's creation.

#include "HintWindow.h"
#include "SystemColours.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace dorvek {

// What an error box shows.
struct TErrorBoxContent {
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon = QMessageBox::Critical;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
};

// How the main window comes up at the start.
enum TShowCommand { swShowNormal, swShowMaximized, swShowMinNoActive };

using THintWindowClass = std::function<std::unique_ptr<THintWindow>()>;

// The dynamic properties by which a control carries its hint.
inline constexpr const char* kHintProperty = "dorvekHint";
inline constexpr const char* kShowHintProperty = "dorvekShowHint";
void SetHint(QWidget* control, const QString& hint);
// A control shows its hint only when this is on for it.
void SetShowHint(QWidget* control, bool on);
QString HintOf(const QWidget* control);
bool ShowsHint(const QWidget* control);

// Appends "." to a message whose last byte sorts after "." (unsigned bytes).
std::string WithFullStop(std::string message);

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // The class library's own initialisation step: fonts and the desktop's colours.
    void Initialize();

    QString Title() const { return title_; }
    void SetTitle(const QString& title);

    TColor HintColor() const { return hintColor_; }
    QColor HintQColor() const { return ColorFromTColor(hintColor_); }
    void SetHintColor(TColor colour) { hintColor_ = colour; }
    int HintPause() const { return hintPause_; }
    void SetHintPause(int ms) { hintPause_ = ms; }
    int HintHidePause() const { return hintHidePause_; }
    void SetHintHidePause(int ms) { hintHidePause_ = ms; }
    int HintShortPause() const { return hintShortPause_; }
    void SetHintShortPause(int ms) { hintShortPause_ = ms; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);

    // Puts another hint window class in place; the current hint window is
    // replaced at once.
    void SetHintWindowClass(THintWindowClass windowClass);
    THintWindow* HintWindow();
    // Brings up the hint of a control now, as the pause timer would (tests and
    // screenshots use it).
    void ActivateHintFor(QWidget* control, const QPoint& cursorPos);
    void CancelHint();

    // Shows an exception in the error box; EAbort shows nothing.
    void HandleException(const std::exception& e);
    // Shows a message in the same kind of box, with the icon given.
    void ShowMessage(const QString& text, QMessageBox::Icon icon);
    void HandleUnknownException();
    // Where the error box goes; replaced in tests to record what would be shown.
    std::function<void(const TErrorBoxContent&)> ErrorBoxSeam;

    // Runs a window's creation handler: an exception leaving it goes to the error
    // box, and the window's construction carries on.
    void CreationGuard(const std::function<void()>& handler);

    // Creates a window: the reference is filled in before construction begins, so
    // the window's creation handler can reach it; a construction that fails clears
    // it and frees the memory. The first window created is the main window.
    template <class T>
    void CreateForm(T*& reference) {
        void* memory = ::operator new(sizeof(T));
        reference = static_cast<T*>(memory);
        try {
            new (memory) T();
        } catch (...) {
            reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        if (!mainForm_) mainForm_ = reference;
    }
    QWidget* MainForm() const { return mainForm_; }

    // Shows the main window as the show command asks and runs the message loop
    // until it is closed. Returns the loop's exit code.
    int Run(TShowCommand show = swShowNormal);
    // Brings up the main window as the show command asks (the first part of Run).
    void ShowMainForm(TShowCommand show);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void ShowErrorBox(const TErrorBoxContent& content);
    void TrackHint(QObject* receiver, QEvent* event);
    void HintPauseExpired();
    void HideHintWindow();

    QString title_;
    TColor hintColor_;
    int hintPause_ = 500;
    int hintHidePause_ = 2500;
    int hintShortPause_ = 50;
    bool showHint_ = true;

    THintWindowClass hintWindowClass_;
    std::unique_ptr<THintWindow> hintWindow_;
    QPointer<QWidget> hintControl_;
    QTimer hintPauseTimer_;
    QTimer hintHideTimer_;
    QPointer<QWidget> mainForm_;
};

// The one application object, or nullptr before it exists.
TApplication* Application();

} // namespace dorvek
