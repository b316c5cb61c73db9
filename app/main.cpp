// flashprog: the flash programmer's window.
#include "app/MainForm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flash Programmer"));
    TMainForm form(QApplication::arguments().mid(1));
    form.show();
    return QApplication::exec();
}
