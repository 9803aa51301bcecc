#pragma once
// The question for the password of a protected table: a small modal dialog
// over the main window, in Turkish, with the typed characters hidden.

#include <QDialog>

#include <optional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace dorvek {

class TPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // tablePath: the table's file; its name (without the folder) is shown.
    TPasswordDialog(const std::string& tablePath, QWidget* parent);
    ~TPasswordDialog() override;

    // The password typed, as UTF-8, into password, and the edit emptied; for
    // after exec().
    void TakePassword(std::string& password);

    QLabel* Prompt() const { return prompt_; }
    QLineEdit* PasswordEdit() const { return edit_; }
    QDialogButtonBox* Buttons() const { return buttons_; }

private:
    QLabel* prompt_;
    QLineEdit* edit_;
    QDialogButtonBox* buttons_;
};

// The password prompt the window installs on the engine's session: shows the
// dialog modal over parent and returns the password, or nullopt on "İptal".
std::optional<std::string> AskTablePassword(QWidget* parent, const std::string& tablePath);

// Makes the dialog, modal over mainWindow, the session's password prompt;
// nullptr takes it away again (before the window goes).
void InstallPasswordPrompt(QWidget* mainWindow);

} // namespace dorvek
