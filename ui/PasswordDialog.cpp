/*
 * Asks for a table's password in a modal dialog and hands it to the engine's session as UTF-8.
 * InstallPasswordPrompt registers a callback; when the session calls it, AskTablePassword runs a
 * new dialog and moves the typed text out through TakePassword, which overwrites its temporary
 * copies.
 */
#include "PasswordDialog.h"

#include "engine/crypto/Crypto.h"
#include "engine/crypto/PasswordCheck.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvek {

namespace {

// The longest password a Paradox table can have.
constexpr int kMaxPassword = 255;

} // namespace

TPasswordDialog::TPasswordDialog(const std::string& tablePath, QWidget* parent)
    : QDialog(parent),
      prompt_(new QLabel(this)),
      edit_(new QLineEdit(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setObjectName("PasswordDialog");
    setWindowTitle(QString::fromUtf8("Parola"));
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const QString fileName = QFileInfo(QString::fromStdString(tablePath)).fileName();
    prompt_->setObjectName("Prompt");
    prompt_->setText(QString::fromUtf8("\"%1\" tablosu parola ile korunuyor.\nParolayı girin:").arg(fileName));
    // Keeps a file name that looks like markup from being rendered as rich text.
    prompt_->setTextFormat(Qt::PlainText);

    edit_->setObjectName("PasswordEdit");
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setMaxLength(kMaxPassword);
    edit_->setMinimumWidth(240);
    // Input methods and the clipboard see nothing of it.
    edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    edit_->setContextMenuPolicy(Qt::NoContextMenu);

    buttons_->setObjectName("Buttons");
    buttons_->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("Tamam"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("İptal"));
    buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons_);
    // Ties the dialog to the size its layout asks for, so a long file name widens it and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edit_->setFocus();
}

TPasswordDialog::~TPasswordDialog() {
    // Covers the cancelled dialog, where TakePassword is not called.
    edit_->clear();
}

// Qt keeps its own copies of the edit's text, out of our reach; ours are wiped.
void TPasswordDialog::TakePassword(std::string& password) {
    QString text = edit_->text();
    // Emptied before the fill below: writing to a QString whose buffer is still shared detaches
    // it, and the zeros would go into a new copy.
    edit_->clear();
    QByteArray utf8 = text.toUtf8();
    text.fill(QChar(0));
    password.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    crypto::Wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
}

std::optional<std::string> AskTablePassword(QWidget* parent, const std::string& tablePath) {
    TPasswordDialog dialog(tablePath, parent);
    // Closing the dialog counts as cancelling. Accepting an empty edit returns an empty string,
    // which is not the same as nullopt.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Built in place so that the password is written straight into the result, with no further
    // std::string to wipe.
    std::optional<std::string> password(std::in_place);
    dialog.TakePassword(*password);
    return password;
}

void InstallPasswordPrompt(QWidget* mainWindow) {
    if (!mainWindow) {
        SetSessionPasswordPrompt(nullptr);
        return;
    }
    // Captures the bare window pointer, so the prompt must be taken away before the window is
    // deleted.
    SetSessionPasswordPrompt([mainWindow](const std::string& tablePath) { return AskTablePassword(mainWindow, tablePath); });
}

} // namespace dorvek
