// sonavia-tourcheck [options] [DIR]: checks a whole tour folder through the
// player's own code and reports what the player will do with it. See
// docs/tourcheck.md.
#include "checker/TourCheckTool.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    TourCheckTool::prepareEnvironment();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return TourCheckTool::run(QCoreApplication::arguments().mid(1), out, err);
}
