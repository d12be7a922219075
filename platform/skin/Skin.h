// The skin manager: a named skin under a skin folder, applied to the whole
// application as a style sheet. Each control names the skin section it is
// drawn with ("PANEL", "BUTTON", "SPEEDBUTTON", "GAUGE", "EDIT", "FORM"); the
// sheet selects on that name through the dynamic property "skinSection".
//
// Contract:
// - Activation reads <folder><name>/skin.qss and applies it to the running
//   application. In the sheet, "$SKIN" stands for the skin's own folder, so
//   its images are found wherever the program lives.
// - A missing folder, skin or sheet is no error: the application keeps the
//   plain look, and active() reports false.
// - Deactivation, or destroying the active manager, restores the plain look.
// - The skin folder is looked for beside the program first (a build tree, or a
//   copy that keeps its skins with it), then in the installed data folder
//   reached from the program's place (<prefix>/bin -> <prefix>/share/sonavia/
//   Skins), then in the data folder the build was configured to install to.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class Skin
{
public:
    Skin() = default;
    ~Skin();
    Skin(const Skin &) = delete;
    Skin &operator=(const Skin &) = delete;

    // The folder that holds the skins, ending in a path separator.
    void setSkinDirectory(const QString &folder) { m_skinDirectory = folder; }
    const QString &skinDirectory() const { return m_skinDirectory; }

    void setSkinName(const QString &name) { m_skinName = name; }
    const QString &skinName() const { return m_skinName; }

    // Loads and applies the skin (true), or restores the plain look (false).
    void setActive(bool active);
    // True while a sheet read from the skin is applied.
    bool active() const { return m_active; }

    // The style sheet text of the skin, "$SKIN" replaced; empty when the skin
    // has no readable sheet.
    QString readSheet() const;

    // The folders that may hold the skins, each ending in a separator, in the
    // order they are tried. `fromProgram` is relative to `programFolder`;
    // `installed` is absolute; an empty one is left out.
    static QStringList skinDirectoryCandidates(const QString &programFolder, const QString &fromProgram,
                                               const QString &installed);
    // The first of `candidates` that holds the sheet of skin `name`; the first
    // candidate when none does, so a missing skin stays no error.
    static QString findSkinDirectory(const QStringList &candidates, const QString &name);
    // The skin folder for the running program, with the installation's places.
    static QString skinDirectoryFor(const QString &programFolder, const QString &name);

    // Gives `control` its skin section and redraws it with the section's style.
    static void setSection(QWidget *control, const QString &section);
    static QString section(const QWidget *control);

    // Draws `control` again by the skin after one of its properties that the
    // sheet selects on has changed. Its font stays as it was: polishing again
    // under a sheet would otherwise give a control that inherits its font the
    // application's default one.
    static void restyle(QWidget *control);

private:
    QString m_skinDirectory;
    QString m_skinName;
    bool m_active = false;
};
