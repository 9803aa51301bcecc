#include "FileDialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace dorvek {

TFileDialog::TFileDialog(QWidget* parent, const QString& caption) : QFileDialog(parent, caption) {
    // The name box and the list exist only in Qt's own dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(edit, &QLineEdit::textChanged, this, [this] { FollowNameBox(); });
}

void TFileDialog::accept() {
    FollowNameBox();
    QFileDialog::accept();
}

void TFileDialog::FollowNameBox() {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
    if (!edit || !selection) return;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty()) return;
    const QString text = edit->text();
    if (rows.size() == 1 && !text.isEmpty()) {
        // The box names the file by a path, or by the bare name the dialog
        // writes there itself for a file it selected.
        const QString selected = rows.first().data(QFileSystemModel::FilePathRole).toString();
        if (selected == QDir::cleanPath(directory().absoluteFilePath(text)) || text == QFileInfo(selected).fileName())
            return;
    }
    selection->clearSelection();
}

} // namespace dorvek
