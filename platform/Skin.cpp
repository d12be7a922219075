/*
 * Applies a skin folder's sheet to the whole application and tags controls with the section name
 * the sheet selects on. The sheet is read afresh at each activation, so a new directory or name
 * shows only after the next one. Controls are polished again whenever a property the sheet selects
 * on changes.
 */
#include "platform/Skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {
const char kSectionProperty[] = "skinSection";
}

Skin::~Skin()
{
    if (m_active)
        setActive(false);
}

QString Skin::readSheet() const
{
    if (m_skinName.isEmpty())
        return QString();
    const QString folder = QDir(m_skinDirectory).filePath(m_skinName);
    QFile file(QDir(folder).filePath(QStringLiteral("skin.qss")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString sheet = QString::fromUtf8(file.readAll());
    // Style sheets resolve url() against the current folder, which is the
    // tour's; the skin's images live beside the program.
    sheet.replace(QStringLiteral("$SKIN"), QDir(folder).absolutePath());
    return sheet;
}

void Skin::setActive(bool active)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Without a QApplication nothing is applied and the active flag keeps its value.
    if (!application)
        return;
    if (!active) {
        // A manager with no sheet applied leaves the application's style sheet alone, since
        // another owner may have set it.
        if (m_active)
            application->setStyleSheet(QString());
        m_active = false;
        return;
    }
    const QString sheet = readSheet();
    // An empty sheet is still passed on below, so switching to an unreadable skin removes the
    // earlier one.
    m_active = !sheet.isEmpty();
    application->setStyleSheet(sheet);
}

void Skin::setSection(QWidget *control, const QString &section)
{
    control->setProperty(kSectionProperty, section);
    // A property selector is evaluated when the control is polished.
    control->style()->unpolish(control);
    control->style()->polish(control);
    control->update();
}

QString Skin::section(const QWidget *control)
{
    return control->property(kSectionProperty).toString();
}

void Skin::restyle(QWidget *control)
{
    const QFont font = control->font();
    control->style()->unpolish(control);
    control->style()->polish(control);
    if (control->font() != font)
        control->setFont(font);
    control->update();
}
