/*
 * Shows errors through one replaceable report, a message box by default; guard() runs a step,
 * turns what it throws into a shown message and tells by its result whether the step came through.
 */
#include "platform/ErrorReport.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <exception>

namespace {
// Not owned: a report set here must outlive its use or be taken out with setCurrent(nullptr).
ErrorReport *g_report = nullptr;
}

ErrorReport &ErrorReport::current()
{
    static MessageBoxReport box;
    return g_report ? *g_report : box;
}

void ErrorReport::setCurrent(ErrorReport *report)
{
    g_report = report;
}

QString ErrorReport::completed(const QString &message)
{
    // Letters and digits sort after the full stop and get one added; "Stop!" stays as it is.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString ErrorReport::applicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // PLAYER.bin was cut to PLAYER above and ends as Player.
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

bool ErrorReport::guard(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const Error &e) {
        current().show(e.message());
    } catch (const std::exception &e) {
        current().show(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        current().show(QString());
    }
    return false;
}

void MessageBoxReport::show(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), completed(message), QMessageBox::Ok);
    box.exec();
}
