// sonavia-tourcheck [--json] [DIR]: shows what the player makes of a tour
// folder's catalogue, or the error it would show. See docs/tourcheck.md.
#include "catalogue/TourReport.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return TourReport::run(QCoreApplication::arguments().mid(1), out, err);
}
