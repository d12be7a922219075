// Test entry point: one QApplication on the offscreen platform with a
// 1024 x 768 screen, unless the environment asks for another platform.
// The main window's picture decodes run on the test's thread (PreparerRunners.h).
#include "PreparerRunners.h"

#include "platform/errors/ErrorReport.h"
#include "ui/forms/Unit1.h"
#include "ui/prepare/ReadAhead.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        // One file per test process: ctest runs many of them at once.
        static QTemporaryFile file(QDir::tempPath() + QStringLiteral("/sonavia-tests-screen-XXXXXX.json"));
        if (file.open()) {
            file.write(R"({"screens":[{"name":"s","x":0,"y":0,"width":1024,"height":768,"logicalDpi":96}]})");
            file.flush();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
        }
    }
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    // The tests report many errors on purpose; the log lines are tested alone.
    ErrorReport::setLog([](const QString &) {});
    // Pictures are decoded the moment they are asked for, unless a test
    // holds them or asks for the worker threads.
    PicturePreparer::setRunnerForNew(&HeldRunner::defaultRunner());
    // A stop text is laid out within the start of its stop, unless a test
    // asks for the step of its own.
    TForm1::setStopTextInStepsForNew(false);
    // The start-up reads each file at its step, unless a test asks for the
    // reads ahead on their threads.
    ReadAhead::setInBackgroundForNew(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
