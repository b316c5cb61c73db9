#include "app/Mruf.h"

#include "comms/Settings.h"

#include <QAction>
#include <QFileInfo>

namespace {
QString ValueName(int i) {
    return QStringLiteral("MRUFHEX%1").arg(i);
}
} // namespace

TMruf::TMruf(const std::array<QAction*, kMrufEntries>& items) : items_(items) {
    Load();
    UpdateMenu();
}

void TMruf::Load() {
    names_.clear();
    const auto settings = OpenUserSettings();
    for (int i = 0; i < kMrufEntries; ++i)
        names_ << settings->value(ValueName(i)).toString();
    // From the last entry to the first, so survivors keep their order and move up. The
    // settings keep the stale values until the next save.
    for (int i = kMrufEntries - 1; i >= 0; --i) {
        if (names_[i].isEmpty() || !QFileInfo::exists(names_[i])) {
            names_.removeAt(i);
            names_ << QString();
        }
    }
}

void TMruf::Save() const {
    const auto settings = OpenUserSettings();
    for (int i = 0; i < kMrufEntries; ++i)
        settings->setValue(ValueName(i), names_[i]);
}

void TMruf::UpdateMenu() {
    for (int i = 0; i < kMrufEntries; ++i) {
        // A '&' in a path is doubled so that the menu shows it instead of taking it as a mnemonic.
        QString path = names_[i];
        items_[static_cast<size_t>(i)]->setText(QStringLiteral("&%1 ").arg(i + 1) +
                                                path.replace(QLatin1Char('&'), QStringLiteral("&&")));
        items_[static_cast<size_t>(i)]->setVisible(!names_[i].isEmpty());
    }
}

void TMruf::Add(const QString& path) {
    qsizetype found = names_.size() - 1; // not listed: the oldest goes
    for (qsizetype i = 0; i < names_.size(); ++i)
        if (names_[i].compare(path, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    names_.removeAt(found);
    names_.prepend(path);
    while (names_.size() > kMrufEntries)
        names_.removeLast();
    Save();
    UpdateMenu();
}

QString TMruf::NameOfItem(const QAction* item) {
    return item->text().mid(2).replace(QStringLiteral("&&"), QStringLiteral("&")).trimmed();
}
