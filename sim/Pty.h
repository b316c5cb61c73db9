// The pseudo-terminal the card sits behind: the program under test opens the slave side as
// its serial port, the simulator (or a port test) reads and writes the master side.
#pragma once

#include <QByteArray>
#include <QString>
#include <termios.h>

class TPty {
public:
    TPty() = default;
    ~TPty();
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    // Creates the pair with raw 8N1 settings at baud; false with error set on failure.
    bool Open(int baud, QString& error);
    // A symbolic link to the slave, removed again by the destructor.
    bool MakeLink(const QString& path, QString& error);
    QString SlavePath() const { return slavePath_; }
    int Handle() const { return master_; }

    // The line settings the program gave its side.
    termios Settings() const;
    // The speed the program set on its side; 0 when it is not one of the standard rates.
    int ProgramBaud() const;
    // Appends what the program has written; false once the program has closed its side and
    // nothing more is left to read.
    bool Read(QByteArray& into);
    // Writes as much as the pty takes now; returns the count taken, -1 when the program's
    // side is gone.
    int Write(const char* data, int size);
    // Pulls the cable: the program's side sees the line vanish.
    void Close();

private:
    int master_ = -1;
    QString slavePath_;
    QString link_;
};
