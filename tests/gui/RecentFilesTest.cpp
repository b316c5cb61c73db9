// The recent-files list: newest first, six at most, one entry per file whatever the letter
// case, files gone from disk dropped when the list is loaded, kept as MRUFHEX0 .. MRUFHEX5.
#include "GuiTestSupport.h"
#include "app/Mruf.h"

#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTest>

namespace {

// Owns its actions: they are created in the constructor and deleted in the destructor, and TMruf
// is given the raw pointers.
struct TMenu {
    std::array<QAction*, kMrufEntries> items{};
    TMenu() {
        for (QAction*& item : items)
            item = new QAction;
    }
    ~TMenu() {
        for (QAction* item : items)
            delete item;
    }
    // The paths the menu shows, entry 1 first.
    QStringList Shown() const {
        QStringList shown;
        // Only visible items count, so an entry TMruf leaves hidden is not part of what is shown.
        for (QAction* item : items)
            if (item->isVisible())
                shown << TMruf::NameOfItem(item);
        return shown;
    }
};

QStringList Stored() {
    // Reads the INI directly, bypassing TMruf. A missing key gives an invalid QVariant, whose
    // toString() is "", so unused slots read as empty strings.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Norlacor"));
    QStringList values;
    for (int i = 0; i < kMrufEntries; ++i)
        values << settings.value(QStringLiteral("Settings/MRUFHEX%1").arg(i)).toString();
    return values;
}

} // namespace

class RecentFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Writes a one-line HEX file, so the path exists on disk; files gone from disk are dropped
    // when the list loads.
    QString File(const QString& name) { return WriteTestFile(dir, name, ":00000001FF\n"); }

private slots:
    void FreshSettingsShowNothingThenOneEntry() {
        TSettingsSandbox settings;
        TMenu menu;
        TMruf mruf(menu.items);
        QVERIFY(menu.Shown().isEmpty());
        const QString a = File(QStringLiteral("a.hex"));
        mruf.Add(a);
        QCOMPARE(menu.Shown(), QStringList{a});
        // The menu text carries the "&1 " shortcut prefix, while Shown() gives back the bare path.
        QCOMPARE(menu.items[0]->text(), QStringLiteral("&1 ") + a);
        QCOMPARE(Stored(), (QStringList{a, "", "", "", "", ""}));
    }

    void SeventhFileDropsTheOldest() {
        TSettingsSandbox settings;
        TMenu menu;
        TMruf mruf(menu.items);
        QStringList files;
        // Prepending keeps the list newest first. After seven adds it is f7..f1, and mid(0, 6) is
        // f7..f2, so f1 is the one dropped.
        for (int i = 1; i <= 7; ++i) {
            files.prepend(File(QStringLiteral("f%1.hex").arg(i)));
            mruf.Add(files.first());
        }
        QCOMPARE(menu.Shown(), files.mid(0, 6));
        QCOMPARE(Stored(), files.mid(0, 6));
    }

    void ReopeningMovesToTheTopWithoutDuplicate() {
        TSettingsSandbox settings;
        TMenu menu;
        TMruf mruf(menu.items);
        const QString a = File(QStringLiteral("a.hex"));
        const QString b = File(QStringLiteral("b.hex"));
        const QString c = File(QStringLiteral("c.hex"));
        for (const QString& f : {a, b, c})
            mruf.Add(f);
        QCOMPARE(menu.Shown(), (QStringList{c, b, a}));
        // The same file in other letters: one entry, shown as given now.
        const QString aUpper = a.left(a.size() - 5) + QStringLiteral("A.HEX");
        mruf.Add(aUpper);
        QCOMPARE(menu.Shown(), (QStringList{aUpper, c, b}));
        mruf.Add(b);
        QCOMPARE(menu.Shown(), (QStringList{b, aUpper, c}));
    }

    void VanishedFilesAreDroppedOnLoading() {
        TSettingsSandbox settings;
        const QString a = File(QStringLiteral("a.hex"));
        const QString b = File(QStringLiteral("b.hex"));
        const QString c = File(QStringLiteral("c.hex"));
        {
            TMenu menu;
            TMruf mruf(menu.items);
            for (const QString& f : {c, b, a})
                mruf.Add(f);
        }
        QFile::remove(b);
        TMenu menu;
        TMruf mruf(menu.items);
        QCOMPARE(menu.Shown(), (QStringList{a, c}));
        // The settings keep the stale value until the next save.
        QCOMPARE(Stored().mid(0, 3), (QStringList{a, b, c}));
        // Any Add saves the whole list, and b is gone from it, so the stored list is rewritten as
        // a, c and four empty slots.
        mruf.Add(a);
        QCOMPARE(Stored(), (QStringList{a, c, "", "", "", ""}));
    }

    void PathWithAmpersandIsShownAndReturnedWhole() {
        TSettingsSandbox settings;
        TMenu menu;
        TMruf mruf(menu.items);
        // In a menu text '&' marks a shortcut, so the path holding one must still come back whole
        // from NameOfItem.
        const QString odd = File(QStringLiteral("R&D build.hex"));
        mruf.Add(odd);
        QCOMPARE(TMruf::NameOfItem(menu.items[0]), odd);
    }
};

QTEST_MAIN(RecentFilesTest)
#include "RecentFilesTest.moc"
