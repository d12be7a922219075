/*
 * Gives widgets the names, descriptions and roles that screen readers announce. install() hooks
 * into Qt twice: a factory that supplies roles for the program's own widget classes, and an
 * application-wide event filter that names a widget when it is polished. Both the filter and
 * nameAll() go through name(), which looks the object name up in kEntries with entryFor();
 * nameFor() and descriptionFor() read the same table without touching the widget. An object name
 * therefore has to be set before the polish, or nameAll() called afterwards.
 */
#include "ui/access/AccessibleNames.h"

#include "ui/access/FocusRing.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/ImageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

// One table row; control is compared with the whole object name, letter case included, and an
// empty description means none is set.
struct Entry
{
    // The object name of the program window that holds the control, or
    // empty for any window.
    const char *window;
    const char *control;
    const char16_t *name;
    const char16_t *description;
};

// The program is in Russian, as its tours are.
const Entry kEntries[] = {
    { "", "sPanel1", u"Изображение", u"" },
    { "", "sPanel2", u"Текст", u"" },
    { "", "sPanel3", u"Остановки и управление", u"" },
    { "", "picture", u"Изображение остановки", u"" },
    { "", "zoom", u"Увеличить изображение", u"" },
    { "", "dezoom", u"Уменьшить изображение", u"" },
    { "", "sMemo1", u"Текст остановки", u"" },
    { "", "logoImage", u"Логотип", u"" },
    { "", "spisokeksk", u"Остановки", u"Enter — слушать выбранную остановку" },
    { "", "panelmediacontrol", u"Управление воспроизведением", u"" },
    { "", "prevtrac", u"Предыдущая остановка", u"Page Up" },
    { "", "play", u"Воспроизвести", u"Пробел" },
    { "", "stopMC", u"Пауза", u"Пробел" },
    { "", "nexttrac", u"Следующая остановка", u"Page Down" },
    { "", "forvard", u"Вперёд", u"" },
    { "", "back", u"Назад", u"" },
    { "", "progress", u"Ход воспроизведения", u"" },
    { "", "karta", u"Карта", u"Tab и стрелки выбирают остановку, Enter — слушать, Esc — вернуться" },
    { "", "mapBack", u"Вернуться с карты", u"" },
    { "", "mapFocusRing", u"Выбранная остановка", u"" },
    { "", "Form4", u"Увеличенное изображение", u"" },
    { "", "fullpicture", u"Увеличенное изображение", u"Щелчок или Esc закрывает" },
    { "Form2", "sRichEdit1", u"Об аудиоэкскурсиях", u"" },
    { "Form3", "sRichEdit1", u"О программе", u"" },
};

// Finds the row for a control by object name, or null when it has no name or no row fits. A row
// tied to a window wins over one for any window, wherever they stand in the table: sRichEdit1
// inside Form2 gets the Form2 row, and outside both Form2 and Form3 it gets none.
const Entry *entryFor(const QWidget *control)
{
    const QString name = control->objectName();
    if (name.isEmpty())
        return nullptr;
    const Entry *any = nullptr;
    for (const Entry &entry : kEntries) {
        if (name != QLatin1String(entry.control))
            continue;
        if (*entry.window == '\0') {
            any = &entry;
            continue;
        }
        // Searches every ancestor, as the control may sit several panels deep; the control itself
        // is not compared.
        for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String(entry.window))
                return &entry;
        }
    }
    return any;
}

// A control whose role Qt cannot tell from its class: the role given, and a
// caption's text as its name.
class DrawnControl : public QAccessibleWidget
{
public:
    DrawnControl(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) { }

    QString text(QAccessible::Text t) const override
    {
        // The caption is read at each request, so it needs no copy in the accessible name.
        if (t == QAccessible::Name) {
            if (const auto *label = qobject_cast<const EffectLabel *>(widget()))
                return label->caption();
        }
        return QAccessibleWidget::text(t);
    }
};

// Qt asks with the class name and, when it gets null, goes on to other factories and base classes;
// a returned interface then belongs to Qt.
QAccessibleInterface *drawnControls(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("EffectLabel"))
        return new DrawnControl(widget, QAccessible::StaticText);
    if (className == QLatin1String("ImageView"))
        return new DrawnControl(widget, QAccessible::Graphic);
    if (className == QLatin1String("FocusRing"))
        return new DrawnControl(widget, QAccessible::Graphic);
    if (className == QLatin1String("Panel"))
        return new DrawnControl(widget, QAccessible::Pane);
    if (className == QLatin1String("TForm1") || className == QLatin1String("TForm4"))
        return new DrawnControl(widget, QAccessible::Window);
    return nullptr;
}

void name(QWidget *widget)
{
    const Entry *entry = entryFor(widget);
    if (!entry)
        return;
    // Only empty texts are filled, so naming a widget again changes nothing.
    if (widget->accessibleName().isEmpty())
        widget->setAccessibleName(QString::fromUtf16(entry->name));
    if (widget->accessibleDescription().isEmpty() && *entry->description)
        widget->setAccessibleDescription(QString::fromUtf16(entry->description));
}

// Names each control as it is polished, before it is first shown; a name
// the program set itself stays.
class Namer : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            name(static_cast<QWidget *>(watched));
        // The base filter returns false, so the polish still reaches the widget.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace AccessibleNames {

void install()
{
    static bool installed = false;
    // Without an application the flag stays unset, so a later call can still install.
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QAccessible::installFactory(drawnControls);
    QCoreApplication::instance()->installEventFilter(new Namer(QCoreApplication::instance()));
}

void nameAll(QWidget *root)
{
    // findChildren() leaves out the root itself.
    name(root);
    for (QWidget *child : root->findChildren<QWidget *>())
        name(child);
}

QString nameFor(const QWidget *control)
{
    const Entry *entry = entryFor(control);
    return entry ? QString::fromUtf16(entry->name) : QString();
}

QString descriptionFor(const QWidget *control)
{
    const Entry *entry = entryFor(control);
    return entry ? QString::fromUtf16(entry->description) : QString();
}

} // namespace AccessibleNames
