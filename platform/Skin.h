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
#pragma once

#include <QString>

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
