#include "Program.h"

#include "MessageText.h"

#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace dorvek {

namespace {

QString ClassName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                               std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

void ShowLastResortBox(const TLastResortContent& content) {
    QMessageBox box(QMessageBox::Critical, content.Caption, content.Text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

std::function<void(const TLastResortContent&)> LastResortSeam = ShowLastResortBox;

QString DescribeStartupFailure(const std::exception* e) {
    if (!e) return QStringLiteral("Exception of unknown class in module dorvek during start-up.");
    return QStringLiteral("Exception %1 in module dorvek during start-up.\n%2")
        .arg(ClassName(typeid(*e)), MessageToQString(WithFullStop(e->what())));
}

QString TableToOpen(const QStringList& arguments) {
    if (arguments.size() < 2 || arguments.at(1).isEmpty()) return QString();
    return QFileInfo(arguments.at(1)).absoluteFilePath();
}

int StartProgram(TApplication& app, const std::function<void()>& createForms,
                 const std::function<void()>& destroyForms, TShowCommand show) {
    auto lastResort = [](const std::exception* e) {
        TLastResortContent content{DescribeStartupFailure(e), QStringLiteral("Application Error")};
        std::fprintf(stderr, "%s\n", content.Text.toLocal8Bit().constData());
        LastResortSeam(content);
        return 1;
    };
    try {
        app.Initialize();
        app.SetHintColor(0x00B1F435);
        app.SetHintHidePause(3000);
        app.SetHintPause(500);
        app.SetTitle(QStringLiteral("Dorvek v1.0"));
        createForms();
        app.Run(show);
        destroyForms();
        return 0;
    } catch (const std::exception& e) {
        return lastResort(&e);
    } catch (...) {
        return lastResort(nullptr);
    }
}

} // namespace dorvek
