// The main() of the window's test programs: headless, with Qt's files kept in the
// build tree, and one application object for all tests.
#include "app/Application.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#ifndef DORVEK_TEST_TMP
#error "DORVEK_TEST_TMP must name a folder in the build tree"
#endif

int main(int argc, char** argv) {
    const QString root = QStringLiteral(DORVEK_TEST_TMP);
    for (const char* sub : {"config", "runtime", "tmp"}) QDir().mkpath(root + QLatin1Char('/') + sub);
    ::chmod(QFile::encodeName(root + QStringLiteral("/runtime")).constData(), 0700);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Output bytes are worked out for the C locale's format settings.
    qputenv("LC_ALL", "C");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));

    ::testing::InitGoogleTest(&argc, argv);
    dorvek::TApplication app(argc, argv);
    app.Initialize();
    app.SetTitle(QStringLiteral("Dorvek v1.0"));
    return RUN_ALL_TESTS();
}
