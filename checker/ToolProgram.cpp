/*
 * Looks for the sonavia-tourcheck program in the running program itself, then in its folder, then
 * one folder up; canonicalFilePath() resolves the ".." and any links in the path it returns.
 */
#include "checker/ToolProgram.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ToolProgram {

QString path()
{
    const QString own = QCoreApplication::applicationFilePath();
    if (QFileInfo(own).fileName() == u"sonavia-tourcheck")
        return own;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         { dir + QStringLiteral("/sonavia-tourcheck"), dir + QStringLiteral("/../sonavia-tourcheck") }) {
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    }
    return QString();
}

} // namespace ToolProgram
