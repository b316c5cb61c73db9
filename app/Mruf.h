// The recent-files list of the File menu: the six program files opened last, newest first,
// kept in the settings as MRUFHEX0 .. MRUFHEX5. Files that have gone are dropped on loading.
#pragma once

#include <QStringList>
#include <array>

class QAction;

constexpr int kMrufEntries = 6;

class TMruf {
public:
    // Loads the list and shows it in the six menu entries.
    explicit TMruf(const std::array<QAction*, kMrufEntries>& items);

    void Load();
    void Save() const;
    void UpdateMenu();
    // Puts path at the top (once, whatever the letter case), saves and shows the list.
    void Add(const QString& path);
    // The path a menu entry shows.
    static QString NameOfItem(const QAction* item);

    const QStringList& Names() const { return names_; }

private:
    std::array<QAction*, kMrufEntries> items_;
    QStringList names_; // always kMrufEntries entries, empty ones at the end
};
