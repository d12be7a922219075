// The program: the application object, the four windows in their order, the
// message loop, and the last-resort error report. It takes no arguments and
// reads its content from the current folder.
#include "platform/ErrorReport.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

#include <QApplication>

#include <memory>

int main(int, char **argv)
{
    // Only the program's own name reaches the application object, so no
    // option of the command line is acted on.
    int argumentCount = 1;
    char *arguments[] = { argv[0], nullptr };
    QApplication application(argumentCount, arguments);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.sonavia.Player"));

    // An error that reaches this point is shown and ends the program; the
    // windows are destroyed in the reverse order of their creation.
    ErrorReport::guard([&] {
        auto form1 = std::make_unique<TForm1>();
        // The information windows belong to the main window, as a secondary
        // window does: a window manager that lifts a full-screen window with
        // the focus above every stay-on-top window still keeps them above it.
        auto form2 = std::make_unique<TForm2>(form1.get());
        auto form3 = std::make_unique<TForm3>(form1.get());
        auto form4 = std::make_unique<TForm4>();
        form1->show();
        application.exec();
    });
    return 0;
}
