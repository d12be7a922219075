/*
 * Finds a skin's sheet on disk, applies it as the application-wide style sheet, and polishes
 * single controls again when a property the sheet selects on changes. The static search functions
 * keep no state, so their result must be passed to setSkinDirectory. Folder and skin name must
 * both be set before setActive(true), which reads them through readSheet; changing either later
 * shows nothing until setActive(true) runs again.
 */
#include "platform/skin/Skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStyle>
#include <QVariant>
#include <QWidget>

// The build passes where the skins are installed; a build that does not
// install finds them beside the program only.
#ifndef SONAVIA_SKINS_FROM_BINDIR
#define SONAVIA_SKINS_FROM_BINDIR ""
#endif
#ifndef SONAVIA_SKINS_DIR
#define SONAVIA_SKINS_DIR ""
#endif

namespace {
const char kSectionProperty[] = "skinSection";
const char kSheetName[] = "skin.qss";

// QT_LOGGING_RULES="sonavia.skin.debug=true" names the sheet that was read.
Q_LOGGING_CATEGORY(lcSkin, "sonavia.skin", QtWarningMsg)

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

QStringList Skin::skinDirectoryCandidates(const QString &programFolder, const QString &fromProgram,
                                          const QString &installed)
{
    QStringList candidates { withSeparator(QDir(programFolder).filePath(QStringLiteral("Skins"))) };
    if (!fromProgram.isEmpty())
        candidates << withSeparator(QDir::cleanPath(QDir(programFolder).filePath(fromProgram)));
    // Cleaning comes before withSeparator because cleanPath drops a trailing slash. For example,
    // "../share/x" from "/opt/app/bin" becomes "/opt/app/share/x/". Duplicates are compared as
    // text, and the earliest one keeps its place.
    if (!installed.isEmpty())
        candidates << withSeparator(QDir::cleanPath(installed));
    candidates.removeDuplicates();
    return candidates;
}

QString Skin::findSkinDirectory(const QStringList &candidates, const QString &name)
{
    if (candidates.isEmpty())
        return QString();
    if (!name.isEmpty()) {
        for (const QString &folder : candidates) {
            // Tests for the sheet itself, so a skin folder without one does not hide a complete
            // skin in a later candidate.
            if (QFileInfo(QDir(folder).filePath(name + QLatin1Char('/') + QLatin1String(kSheetName)))
                    .isFile())
                return folder;
        }
    }
    return candidates.first();
}

QString Skin::skinDirectoryFor(const QString &programFolder, const QString &name)
{
    return findSkinDirectory(skinDirectoryCandidates(programFolder, QStringLiteral(SONAVIA_SKINS_FROM_BINDIR),
                                                     QStringLiteral(SONAVIA_SKINS_DIR)),
                             name);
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
    QFile file(QDir(folder).filePath(QLatin1String(kSheetName)));
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcSkin) << "no skin sheet at" << file.fileName();
        return QString();
    }
    qCDebug(lcSkin) << "skin sheet read from" << file.fileName();
    QString sheet = QString::fromUtf8(file.readAll());
    // Style sheets resolve url() against the current folder, which is the
    // tour's; the skin's images live beside the program.
    sheet.replace(QStringLiteral("$SKIN"), QDir(folder).absolutePath());
    return sheet;
}

void Skin::setActive(bool active)
{
    // Null when there is no application object or it is not a QApplication; m_active then keeps
    // its value.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    if (!active) {
        // A manager that applied nothing leaves the current style sheet alone, since another owner
        // may have set it.
        if (m_active)
            application->setStyleSheet(QString());
        m_active = false;
        return;
    }
    const QString sheet = readSheet();
    // An empty sheet is still applied below, so switching to a skin that cannot be read also
    // removes the previous skin's look.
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
    // Copied before polishing, which may change the control's font. It is set back only if it
    // differs, because setFont makes the font the control's own and stops it from following its
    // parent's.
    const QFont font = control->font();
    control->style()->unpolish(control);
    control->style()->polish(control);
    if (control->font() != font)
        control->setFont(font);
    control->update();
}
