"""Drives Poedit and Lokalize as a translator would, on an X server of its
own, to make the fixtures of tests/data/tools/poedit/ and lokalize/: opens
each XLIFF file given (Poedit: 1.1, 1.2 and 2.0, the 2.0 file told by its
name, *.2.0.xlf), types translations into some units (with the tags the
program offers), lets the program set the target language as it does
(Poedit: the translator picks French; Lokalize: its own, the desktop's
"C"), and saves. Run by make-fixtures.sh, inside xvfb-run and
dbus-run-session; it reads the programs through at-spi (pyatspi) and types
through XTEST (libXtst, by ctypes: there is no xdotool here).

usage: drive_editors.py poedit|lokalize WORK FILE.xlf...
Each FILE is changed in place; WORK holds the programs' homes."""

import ctypes
import os
import subprocess
import sys
import time

from gi.repository import Gio, GLib

# --- Typing through XTEST -------------------------------------------------

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
x11.XKeycodeToKeysym.restype = ctypes.c_ulong
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class Keyboard:
    def __init__(self):
        self.display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(self.display, ctypes.byref(low), ctypes.byref(high))
        self.spare = high.value  # bound to each character the keymap lacks (é, ...)
        self.modifiers = {name: self.code(name) for name in ("Shift_L", "Control_L")}

    def code(self, name):
        return x11.XKeysymToKeycode(self.display, x11.XStringToKeysym(name.encode()))

    def press(self, code, modifiers=()):
        for m in modifiers:
            xtst.XTestFakeKeyEvent(self.display, m, 1, 0)
        xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        for m in reversed(modifiers):
            xtst.XTestFakeKeyEvent(self.display, m, 0, 0)
        x11.XSync(self.display, 0)
        time.sleep(0.04)

    def key(self, name, control=False, shift=False):
        """A named key (Return, Down, Home, space, s, ...), with modifiers."""
        mods = ([self.modifiers["Control_L"]] if control else []) + ([self.modifiers["Shift_L"]] if shift else [])
        self.press(self.code(name), mods)

    def type(self, text):
        for ch in text:
            if ch == "\n":
                self.key("Return")
                continue
            keysym = ord(ch) if ord(ch) < 0x100 else 0x01000000 + ord(ch)
            code = x11.XKeysymToKeycode(self.display, keysym)
            if code and x11.XKeycodeToKeysym(self.display, code, 0) == keysym:
                self.press(code)
            elif code and x11.XKeycodeToKeysym(self.display, code, 1) == keysym:
                self.press(code, [self.modifiers["Shift_L"]])
            else:
                syms = (ctypes.c_ulong * 2)(keysym, keysym)
                x11.XChangeKeyboardMapping(self.display, self.spare, 2, syms, 1)
                x11.XSync(self.display, 0)
                time.sleep(0.1)
                self.press(self.spare)


def keys(keyboard, strokes):
    """Types a list of strokes: a text, or ("ctrl", NAME), ("shift", NAME),
    ("key", NAME) for a named key."""
    for stroke in strokes:
        if isinstance(stroke, str):
            keyboard.type(stroke)
        elif stroke[0] == "ctrl":
            keyboard.key(stroke[1], control=True)
        elif stroke[0] == "shift":
            keyboard.key(stroke[1], shift=True)
        else:
            keyboard.key(stroke[1])
        time.sleep(0.1)


# --- Reading the programs through at-spi ------------------------------------

def session_bus():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    # As a screen reader says it is on; Qt and GTK then talk to at-spi.
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 20000, None)
    return bus


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(accessible, predicate):
    for child in descendants(accessible):
        try:
            if predicate(child):
                return child
        except Exception:
            continue
    return None


def application(pyatspi, process, ready, seconds=60):
    """The process's application once `ready(app)` holds, or a failure."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SystemExit("the program ended with status %d" % process.returncode)
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == process.pid and ready(app):
                    return app
            except Exception:
                pass
        time.sleep(0.5)
    raise SystemExit("the program did not show what was looked for within %d s" % seconds)


def end(process):
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


# --- Poedit -----------------------------------------------------------------

def button(app, name):
    return find(app, lambda c: c.getRoleName() == "push button" and c.name == name)


def retrying(call, seconds=30):
    """An at-spi call, again while the program is too busy to answer."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return call()
        except GLib.Error:
            if time.monotonic() > deadline:
                raise
            time.sleep(1)


def poedit_language(keyboard, app):
    """The red bar's Set Language: French, OK."""
    # Pressed from the keyboard: an at-spi action would run the dialog
    # inside the at-spi call and stall both.
    button(app, "Set Language").queryComponent().grabFocus()
    time.sleep(0.5)
    keyboard.key("space")
    dialog = None
    for _ in range(40):
        time.sleep(0.5)
        dialog = find(app, lambda c: c.getRoleName() == "frame" and c.name == "Translation Language")
        if dialog is not None:
            break
    if dialog is None:
        raise SystemExit("Poedit showed no language dialog")
    combo = find(dialog, lambda c: c.getRoleName() == "combo box")
    combo.querySelection().selectChild([item.name for item in combo[0]].index("French"))
    time.sleep(0.5)
    print("Poedit: language", combo.name)
    button(dialog, "OK").queryComponent().grabFocus()
    time.sleep(0.3)
    keyboard.key("space")
    time.sleep(1.5)


def poedit(pyatspi, keyboard, work, path, rows):
    """Opens `path` (a failure with Poedit's message where it refuses the
    file) and says what it shows; where Poedit says the language is not
    set, picks French; then for each (row, replacements) of `rows` (0 the first row)
    copies the source into the translation (Ctrl+B) as Poedit shows it,
    tags and all, and types it again with each (English, French) of the
    replacements made, as a translator who keeps the markup Poedit shows.
    Then saves (Ctrl+S)."""
    home = os.path.join(work, "home-poedit")
    os.makedirs(home, exist_ok=True)
    log = open(os.path.join(work, "poedit.log"), "ab")
    process = subprocess.Popen(["poedit", path], env=dict(os.environ, HOME=home), stdout=log, stderr=subprocess.STDOUT)
    try:
        app = application(pyatspi, process,
                          lambda a: find(a, lambda c: c.getRoleName() in ("table", "alert")) is not None)
        time.sleep(2)
        alert = find(app, lambda c: c.getRoleName() == "alert")
        if alert is not None:
            # Poedit's refusal, such as "unsupported XLIFF version (2.1)".
            said = [c.name for c in descendants(alert) if c.getRoleName() == "label" and c.name]
            raise SystemExit("Poedit did not open %s: %s" % (path, " ".join(said)))
        table = find(app, lambda c: c.getRoleName() == "table")
        columns = [c.name for c in table if c is not None and c.getRoleName() == "table column header"]
        print("Poedit opened %s: %d rows, %s" % (os.path.basename(path), table.queryTable().nRows, columns[1:]))
        if button(app, "Set Language") is not None:
            poedit_language(keyboard, app)
        table = find(app, lambda c: c.getRoleName() == "table")
        editor = find(app, lambda c: c.getRoleName() == "text" and c.getState().contains(pyatspi.STATE_EDITABLE)
                      and c.parent.parent.getRoleName() != "page tab")
        for row, replacements in rows:
            retrying(lambda: table.queryComponent().grabFocus())
            time.sleep(0.5)
            keyboard.key("Home")
            for _ in range(row):
                keyboard.key("Down")
            time.sleep(0.5)
            retrying(lambda: editor.queryComponent().grabFocus())
            time.sleep(0.3)
            keyboard.key("b", control=True)
            time.sleep(0.5)
            shown = retrying(lambda: editor.queryText().getText(0, -1))
            translation = shown
            for english, french in replacements:
                if english not in translation:
                    raise SystemExit("Poedit row %d: %r is not in %r" % (row, english, shown))
                translation = translation.replace(english, french, 1)
            keyboard.key("a", control=True)
            keyboard.type(translation)
            time.sleep(0.5)
            typed = retrying(lambda: editor.queryText().getText(0, -1))
            print("Poedit row %d: shows %r, typed %r" % (row, shown, typed))
            if typed != translation:
                raise SystemExit("Poedit row %d: the translation reads %r" % (row, typed))
        retrying(lambda: table.queryComponent().grabFocus())
        time.sleep(0.5)
        keyboard.key("s", control=True)
        time.sleep(3)
    finally:
        end(process)
        log.close()


# --- Lokalize ---------------------------------------------------------------

LOKALIZE_SETTINGS = """[Identity]
authorName=Test Translator
authorLocalizedName=Test Translator
authorEmail=translator@example.org

[Editor]
AutoSpellcheck=false
WordCompletionLength=100

[TM]
AutoaddTM=false
PrefetchTM=false
"""


def lokalize(pyatspi, keyboard, bus, work, path, entries):
    """Opens `path`; for each (entry, strokes) of `entries` (0 the first
    unit) goes to the entry (Lokalize's D-Bus Editor.gotoEntry) and types
    the strokes into its translation, ("ctrl", "m") being Insert Next Tag,
    which puts the source's next tag (by position) around the selected
    text, a pair's two ends at once; then saves
    (Editor.saveFile). The translator's name is set, so that Lokalize asks
    nothing; its target language is its own (the desktop's, "C" here)."""
    home = os.path.join(work, "home-lokalize")
    os.makedirs(os.path.join(home, ".config"), exist_ok=True)
    with open(os.path.join(home, ".config", "lokalizerc"), "w") as f:
        f.write(LOKALIZE_SETTINGS)
    env = dict(os.environ, HOME=home, QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    log = open(os.path.join(work, "lokalize.log"), "ab")
    process = subprocess.Popen(["lokalize", path], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        def editors(app):
            frame = find(app, lambda c: c.getRoleName() == "frame" and c.name.startswith(path))
            pane = find(frame, lambda c: c.getRoleName() == "split pane") if frame is not None else None
            return [c for c in pane if c is not None and c.getRoleName() == "text"] if pane is not None else []

        app = application(pyatspi, process, lambda a: len(editors(a)) == 2)
        time.sleep(2)
        names = bus.call_sync("org.freedesktop.DBus", "/", "org.freedesktop.DBus", "ListNames", None, None,
                              Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        name = [n for n in names if n == "org.kde.lokalize-%d" % process.pid][0]

        def editor_call(method, signature=None, *args):
            value = GLib.Variant(signature, args) if signature else None
            return bus.call_sync(name, "/ThisIsWhatYouWant/Editor/0", "org.kde.Lokalize.Editor", method, value, None,
                                 Gio.DBusCallFlags.NONE, 20000, None).unpack()

        for entry, strokes in entries:
            editor_call("gotoEntry", "(i)", entry)
            time.sleep(0.5)
            target = [t for t in editors(app) if t.getState().contains(pyatspi.STATE_EDITABLE)][0]
            target.queryComponent().grabFocus()
            time.sleep(0.3)
            keys(keyboard, strokes)
            time.sleep(0.5)
            print("Lokalize entry %d: %r" % (entry, editor_call("entryTarget", "(ii)", entry, 0)[0]))
        if not editor_call("saveFile")[0]:
            raise SystemExit("Lokalize did not save " + path)
        time.sleep(1)
    finally:
        end(process)
        log.close()


# --- What each program is given to do ----------------------------------------

# Poedit: (row, replacements) on the source it copies, as it shows it.
POEDIT_ROWS = [
    (0, [("Press ", "Appuyez sur "), (" now.", " maintenant.")]),
    (1, [("Export ", "Exporter "), ("as ", "en "), (" here", " ici")]),
    (2, [("Line", "Saut"), ("break", "de ligne"), ("more", "plus")]),
    (3, [("and ", "et "), ("bold", "gras"), ("under", "souligné")]),
    (4, [("First line", "Première ligne"), ("second line", "deuxième ligne")]),
    (6, [("Not in the memory", "Pas dans la mémoire")]),
    (7, [("Open ", "Ouvrir "), ("the link", "le lien"), ("here", "ici")]),
]


# Poedit on the 2.0 file, which it shows with <g> for a pc and {1} for a ph.
# Row 0 is typed whole, the tag moved as a French sentence wants it; rows 4
# and 6 have no code, so Poedit shows their & and < as they are.
POEDIT_ROWS_2 = [
    (0, [("Press <g>OK</g> now.", "Appuyez maintenant sur <g>OK</g>.")]),
    (1, [("Export ", "Exporter "), ("as ", "en "), (" here", " ici")]),
    (2, [("Line", "Saut"), ("break", "de ligne"), ("more", "plus")]),
    (3, [("and ", "et "), ("bold", "gras"), ("under", "souligné")]),
    (4, [("First line", "Première ligne"), ("second line", "deuxième ligne")]),
    (6, [("Not in the memory", "Pas dans la mémoire & < 5 Mo")]),
    (7, [("Open ", "Ouvrir "), ("the link", "le lien"), ("here", "ici")]),
]


def _strokes(*parts):
    out = []
    for part in parts:
        out += part if isinstance(part, list) else [part]
    return out


def _select(n):
    return [("shift", "Left")] * n


# Insert Next Tag around the selection, then past the tag.
_TAG = [("ctrl", "m"), ("key", "End")]

# Lokalize: (entry, strokes); the text is typed, then the words the next
# tag goes around are selected.
LOKALIZE_ENTRIES = [
    (0, _strokes("Appuyez sur OK", _select(2), _TAG, " maintenant.")),
    (1, _strokes("Exporter en PDF", _select(6), _TAG, ("key", "Left"), _select(3), _TAG, " ici")),
    (2, _strokes("Saut", _TAG, "de ligne & plus")),
    (3, _strokes("5 < 6 et gras", _select(4), _TAG, " & souligné", _select(8), _TAG)),
    (6, _strokes("Pas dans la mémoire")),
    (7, _strokes("Ouvrir le lien", _select(7), _TAG, " <ici>")),
]


def main():
    program, work, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
    bus = session_bus()
    import pyatspi

    keyboard = Keyboard()
    for path in paths:
        if program == "poedit":
            poedit(pyatspi, keyboard, work, path, POEDIT_ROWS_2 if path.endswith(".2.0.xlf") else POEDIT_ROWS)
        else:
            lokalize(pyatspi, keyboard, bus, work, path, LOKALIZE_ENTRIES)
    return 0


if __name__ == "__main__":
    sys.exit(main())
