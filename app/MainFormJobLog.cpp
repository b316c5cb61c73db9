// The main window's job log: the file chosen in the Options menu, and the record of every job
// appended to it as the job ends. A log that cannot be written never changes a job's result.
#include "app/MainForm.h"
#include "bootloader/BootLoader.h"
#include "comms/Settings.h"
#include "joblog/JobRecord.h"

#include <QDir>
#include <utility>

void TMainForm::JobLogMItemClick() {
    const QString chosen = askJobLogName();
    if (chosen.isEmpty())
        return;
    WriteJobLog(chosen);
    jobLogFailureTold_ = false;
}

void TMainForm::WriteJobRecord(TOperationOutcome outcome) {
    const QString log = ReadJobLog();
    if (log.isEmpty())
        return;
    TJobEnd end;
    end.kind = jobKind_;
    end.outcome = outcome;
    end.started = jobStarted_;
    end.ended = QDateTime::currentDateTime();
    end.lastMessage = lastMessage_;
    end.simulatedCard = simCard_ != nullptr;
    QString error;
    if (AppendJobRecord(log, BuildJobRecord(programFile, *bootLoader, end), error)) {
        jobLogFailureTold_ = false;
        return;
    }
    // Once, not after every job, until a record gets through again.
    if (std::exchange(jobLogFailureTold_, true))
        return;
    ShowMessageForm(mkError, QStringLiteral("The job log could not be written:\n%1\n%2\n\n"
                                            "The operation's result is not affected.")
                                 .arg(QDir::toNativeSeparators(log), error));
}
