// A command-line tool's run function called in the test process: its exit
// status and what it wrote to standard output and standard error. The
// catalogue is reset after each run, as the next run reads a tour anew.
#pragma once

#include "catalogue/Catalogue.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct ToolRun
{
    int code = -1;
    QString out;
    QString err;
};

// Calls `run(arguments, out, err)` (a tool's int-returning entry point).
template<typename Run> ToolRun runToolWith(Run run, const QStringList &arguments)
{
    ToolRun result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code = run(arguments, out, err);
    ResetCatalogue();
    return result;
}
