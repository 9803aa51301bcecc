// Dorvek's window: converts one Paradox table into a comma-separated file.
#include "Application.h"
#include "Program.h"
#include "ui/PasswordDialog.h"
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    // The layout is in pixels at 96 pixels per inch and is not adapted to the screen.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    dorvek::TApplication app(argc, argv);
    const QString table = dorvek::TableToOpen(app.arguments());
    return dorvek::StartProgram(
        app,
        [&] {
            app.CreateForm(dorvek::Form_Dorvek);
            // Protected tables ask for their password over the main window.
            dorvek::InstallPasswordPrompt(dorvek::Form_Dorvek);
            // Opened from the file manager: the export command starts with the table.
            if (!table.isEmpty()) dorvek::Form_Dorvek->ExportChosenTableLater(table);
        },
        [] {
            dorvek::InstallPasswordPrompt(nullptr);
            delete dorvek::Form_Dorvek;
            dorvek::Form_Dorvek = nullptr;
        });
}
