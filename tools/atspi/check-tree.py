#!/usr/bin/python3
"""Reads the running player's accessibility tree as a screen reader does
(AT-SPI over D-Bus) and checks that every control a visitor uses is there
with its name and role in Russian, that the gauge gives its value, that the
captions and the stop's text can be read, and that the buttons work through
their actions. Run by tools/atspi/test-screen-reader.sh inside its own D-Bus
session and virtual X server; exits 1 with a list of what was wrong."""

import sys
import time

import pyatspi

APPLICATION = "sonavia-player"
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def find_application(timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APPLICATION:
                return app
        time.sleep(0.25)
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def controls(app):
    return list(walk(app))


def by_name(app, name, role=None):
    """The control a visitor can reach by that name: one on screen before a
    hidden one of the same name."""
    found = [n for n in controls(app) if n.name == name and (role is None or n.getRoleName() == role)]
    for node in found:
        if showing(node):
            return node
    return found[0] if found else None


def expect_control(app, name, role):
    node = by_name(app, name)
    if node is None:
        fail("no control named '%s'" % name)
        return None
    if node.getRoleName() != role:
        fail("'%s' is a %s, not a %s" % (name, node.getRoleName(), role))
    return node


def press(app, name):
    node = by_name(app, name)
    if node is None:
        fail("cannot press '%s': not found" % name)
        return
    action = node.queryAction()
    action.doAction(0)


def gauge_value(app):
    gauge = by_name(app, "Ход воспроизведения")
    return gauge.queryValue().currentValue if gauge is not None else None


def wait_for(condition, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def main():
    app = find_application(20)
    if app is None:
        print("FAIL: the player never appeared on the accessibility bus")
        return 1
    # The tree is built as the window maps.
    wait_for(lambda: by_name(app, "Воспроизвести") is not None, 10)

    print("Controls on screen:", flush=True)
    for node in controls(app):
        if node.name and showing(node):
            print("  %-14s %s" % (node.getRoleName(), node.name), flush=True)

    expected = [
        ("Предыдущая остановка", "push button"),
        ("Воспроизвести", "push button"),
        ("Пауза", "push button"),
        ("Следующая остановка", "push button"),
        ("Увеличить изображение", "push button"),
        ("Уменьшить изображение", "push button"),
        ("Показать карту", "push button"),
        ("Об аудиоэкскурсиях ...", "push button"),
        ("О программе ...", "push button"),
        ("Выход", "push button"),
        ("Остановки", "list"),
        ("Ход воспроизведения", "progress bar"),
        ("Sonavia Player", "frame"),
        ("Изображение", "panel"),
        ("Изображение остановки", "image"),
        ("Логотип", "image"),
        ("Карта", "image"),
        ("ОСТАНОВКИ", "label"),
    ]
    for name, role in expected:
        expect_control(app, name, role)

    text = by_name(app, "Текст остановки")
    if text is None:
        fail("no stop text view")

    stops = by_name(app, "Остановки", "list")
    if stops is not None:
        items = [stops.getChildAtIndex(i).name for i in range(stops.childCount)]
        if not items or not items[0].startswith("1."):
            fail("the stop list reads %r" % items)

    # Captions: the tour's title in capitals over both panels.
    titles = [n for n in controls(app) if n.getRoleName() == "label" and n.name.isupper() and len(n.name) > 3]
    if len(titles) < 3:
        fail("expected the two title captions and the list heading as labels, found %r"
             % [n.name for n in titles])

    value = gauge_value(app)
    if value is None or value != 0:
        fail("the gauge reads %r before anything plays" % value)

    # Play: the stop's name in the captions, its text readable, the gauge moving.
    press(app, "Воспроизвести")
    if not wait_for(lambda: (gauge_value(app) or 0) > 0, 8):
        fail("the gauge still reads %r after playing" % gauge_value(app))
    first_stop = items[0].split(".", 1)[1] if stops is not None and items else ""
    if first_stop and not wait_for(lambda: by_name(app, first_stop, "label") is not None):
        fail("no caption reads the stop's name '%s'" % first_stop)
    if text is not None:
        content = text.queryText().getText(0, -1)
        if first_stop not in content:
            fail("the stop's text does not read '%s': %r" % (first_stop, content[:80]))

    print("Playing: the gauge reads %s%%, the caption '%s'" % (gauge_value(app), first_stop), flush=True)

    # Pause: the square stays down and the gauge says so.
    press(app, "Пауза")
    pause = by_name(app, "Пауза")
    if pause is not None and not wait_for(lambda: pause.getState().contains(pyatspi.STATE_CHECKED)):
        fail("the pause button is not reported pressed while paused")
    gauge = by_name(app, "Ход воспроизведения")
    if gauge is not None and gauge.description != "Пауза":
        fail("the paused gauge is described as %r" % gauge.description)
    paused_at = gauge_value(app)
    time.sleep(1.5)
    if gauge_value(app) != paused_at:
        fail("the gauge moved while paused")
    press(app, "Воспроизвести")
    if pause is not None and not wait_for(lambda: not pause.getState().contains(pyatspi.STATE_CHECKED)):
        fail("the pause button stays pressed after playing on")

    # The enlarged picture, when the stop's picture is larger than its panel.
    zoom = by_name(app, "Увеличить изображение")
    if zoom is not None and zoom.getState().contains(pyatspi.STATE_ENABLED):
        press(app, "Увеличить изображение")
        if not wait_for(lambda: any(n.name == "Увеличенное изображение" and showing(n) for n in controls(app))):
            fail("the enlarged picture is not named")
        press(app, "Уменьшить изображение")
        print("The enlarged picture is named", flush=True)

    # The map.
    press(app, "Показать карту")
    karta = by_name(app, "Карта")
    if karta is not None and not wait_for(lambda: showing(karta)):
        fail("the map is not shown after its button")
    else:
        print("The map is shown and named", flush=True)

    if failures:
        print("%d problem(s) in what a screen reader finds" % len(failures))
        return 1
    print("The screen reader finds every control named, the gauge's value and the texts.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
