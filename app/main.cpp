// flashprog: the flash programmer's window.
#include <QApplication>

#include "app/MainForm.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Flash Programmer"));
    TMainForm form(QApplication::arguments().mid(1));
    form.show();
    return QApplication::exec();
}
