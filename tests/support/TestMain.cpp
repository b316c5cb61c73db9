// Runs the tests inside a QCoreApplication, so timers, port events and child processes work.
// The tests and every program they start keep their settings in a folder of their own, never
// the developer's: a stored baud rate or port must not change what a test does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
