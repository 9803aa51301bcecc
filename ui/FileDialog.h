#pragma once
// The open and save dialogs: Qt's own file dialog, going by the name typed
// into its name box.

#include <QFileDialog>

namespace dorvek {

// While a name is typed, Qt's dialog selects in its list every existing folder
// and file the name passes through (and its own folder for an empty box), and
// keeps some of them: it then hands on the first of them, or leaves its accept
// button disabled, for a path typed in full. This dialog drops a selection
// other than the one file the box names, whenever the box changes and when it
// is accepted, so that every spelling of a name (bare, relative, absolute, of
// a file that exists or not) counts as typed.
class TFileDialog : public QFileDialog {
public:
    TFileDialog(QWidget* parent, const QString& caption);

    void accept() override;

private:
    void FollowNameBox();
};

} // namespace dorvek
