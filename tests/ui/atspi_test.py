#!/usr/bin/env python3
"""What a screen reader finds in the window, read through at-spi.

Usage: atspi_test.py MORBANEK

Starts the program MORBANEK as a user with a screen reader runs it: on an
X server of its own (Xvfb; Qt's at-spi bridge exists on the xcb platform
only, not off screen), in a D-Bus session of its own (dbus-run-session),
with at-spi2-core's accessibility bus told that a screen reader is on, as
Orca tells it, and no setting of Qt's own. It then walks the program's
accessible tree with pyatspi, as a screen reader does: the window must be
a frame with its title, each control must be in it once with its role,
name and description, and nothing in it that takes the focus may be
nameless. Every process it starts has ended when it exits, however it
exits. Exits 77 (skipped) when Xvfb, dbus-run-session, at-spi2-core or
pyatspi is missing, except under CI=true, where that fails."""

import importlib.util
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# (name, role, description) of each control, as the window sets them.
CONTROLS = [
    ("Document", "text", "The QVR document to convert, or the translated XLIFF file to merge back"),
    ("Choose a document", "push button", "Choose a QVR document or a translated XLIFF file (Ctrl+O)"),
    ("XLIFF output", "text", "The XLIFF written by the last conversion, or the document a merge wrote"),
    ("Convert", "push button", "Convert the document into XLIFF beside it, or merge the XLIFF file back (Ctrl+Return)"),
    # Qt names a list by what it shows (under at-spi a label would be a
    # relation); it says what the list is.
    ("XLIFF 1.1", "combo box",
     "The XLIFF that Convert writes: 1.1, or 1.2 for translation tools such as Poedit, Lokalize and OmegaT"),
    ("Copy source into empty targets", "check box",
     "An empty target gets a copy of its source, marked as not translated, as OmegaT needs (XLIFF 1.2)"),
]
WINDOW_TITLE = "QVR to XLIFF"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# How long the program may take to show its window to at-spi; it takes
# well under a second when the machine is not loaded.
APPEAR_SECONDS = 60
# The whole test, within CTest's TIMEOUT (tests/ui/CMakeLists.txt), so that
# the test ends its processes itself.
TEST_SECONDS = 120


class Stopped(Exception):
    """A signal asked the test to stop (CTest's timeout, Ctrl+C)."""


def stop_on_signals():
    def handler(signum, _frame):
        raise Stopped(signal.Signals(signum).name)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, handler)


# --- Outside the session: prerequisites, and no process left behind ------


def missing_tools():
    missing = [tool for tool in ("Xvfb", "dbus-run-session") if shutil.which(tool) is None]
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    if importlib.util.find_spec("pyatspi") is None:
        missing.append("pyatspi")
    return missing


def prctl(option, value):
    import ctypes

    return ctypes.CDLL(None, use_errno=True).prctl(option, value, 0, 0, 0) == 0


def become_subreaper():
    """Makes the processes this one starts, and those they start, come back
    to it rather than to init when their parent ends (the session's buses
    and the at-spi daemons do), so that it can end and reap each one."""
    PR_SET_CHILD_SUBREAPER = 36
    return prctl(PR_SET_CHILD_SUBREAPER, 1)


def end_with_parent(parent):
    """Has this process stopped (SIGTERM) when its parent ends, even by
    SIGKILL, as CTest ends a test past its timeout; False when the parent
    has already gone."""
    PR_SET_PDEATHSIG = 1
    return prctl(PR_SET_PDEATHSIG, signal.SIGTERM) and os.getppid() == parent


def children():
    """The ids of this process's children, from /proc (whose per-task
    children lists not every kernel has)."""
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == me:
            found.append(int(entry))
    return found


def reap():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def end_descendants():
    """Ends every process this one started, and those started by them:
    each comes back to it (become_subreaper) once its parent has gone."""
    kill_after = time.monotonic() + 3
    deadline = kill_after + 5
    while time.monotonic() < deadline:
        reap()
        left = children()
        if not left:
            return True
        for pid in left:
            try:
                os.kill(pid, signal.SIGTERM if time.monotonic() < kill_after else signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
    reap()
    return not children()


def session_environment(home):
    """The environment of a fresh session: nothing of the user's desktop,
    bus or settings takes part."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("QT_", "DBUS_", "AT_SPI", "XDG_", "GTK_"))
           and key not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "NO_AT_BRIDGE", "DESKTOP_SESSION")}
    env["HOME"] = home
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    for folder in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        os.makedirs(env[folder])
    return env


def outside(program):
    """Checks what the test needs, then runs it in a guard of its own: the
    guard stays to end every process, also when this one is killed."""
    missing = missing_tools()
    if missing:
        print("missing: " + ", ".join(missing) + " (scripts/packages.sh: ATSPI_TEST_PACKAGES)", file=sys.stderr)
        return 1 if os.environ.get("CI") == "true" else 77
    if not os.access(program, os.X_OK):
        print(f"FAIL: no program {program}", file=sys.stderr)
        return 1
    stop_on_signals()
    guard = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--guard", program, str(os.getpid())])
    try:
        return guard.wait()
    except Stopped:
        guard.terminate()
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        return guard.wait() or 1


def guard(program, parent):
    """Runs the session and the test in it within TEST_SECONDS, then ends
    whatever of theirs is still running."""
    if not become_subreaper() or not end_with_parent(parent):
        print("FAIL: cannot collect the session's processes (prctl)", file=sys.stderr)
        return 1
    stop_on_signals()
    status = 1
    with tempfile.TemporaryDirectory(prefix="morbanek-atspi.") as tmp:
        try:
            session = subprocess.Popen(
                ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--in-session", program, tmp],
                env=session_environment(os.path.join(tmp, "home")), cwd=tmp)
            status = session.wait(timeout=TEST_SECONDS)
        except subprocess.TimeoutExpired:
            print(f"FAIL: the test took longer than {TEST_SECONDS} s", file=sys.stderr)
        except Stopped as stop:
            print(f"FAIL: stopped by {stop}", file=sys.stderr)
        finally:
            for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                signal.signal(signum, signal.SIG_IGN)
            if not end_descendants():
                print("FAIL: a process of the session did not end", file=sys.stderr)
                status = 1
    return status


# --- Inside the session: the X server, the program, the screen reader ----


def tell_bus_a_screen_reader_is_on():
    """Sets org.a11y.Status.ScreenReaderEnabled, as Orca does when it starts;
    asking for org.a11y.Bus starts at-spi2-core's bus launcher."""
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 20000, None)


def start_x_server(log):
    """Starts Xvfb on a display it picks free; returns (process, display)."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                               "-screen", "0", "1280x1024x24"],
                              pass_fds=(write_end,), stdout=log, stderr=subprocess.STDOUT)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([pipe], [], [], 0.5)
            if ready:
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
    if not number.strip().isdigit():
        return server, None
    return server, ":" + number.strip().decode()


def end_process(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def find_application(pyatspi, program):
    """The program's application in the at-spi desktop once its window is
    showing with children, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(index)
            if app is None or app.get_process_id() != program.pid:
                continue
            app.clearCache()
            for window in app:
                if window is not None and window.getState().contains(pyatspi.STATE_SHOWING) and window.childCount > 0:
                    return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def check_tree(pyatspi, app):
    """Returns the faults found in the application's tree, one line each."""
    faults = []
    windows = [child for child in app if child is not None and child.name == WINDOW_TITLE]
    if len(windows) != 1:
        found = [(child.name, child.getRoleName()) for child in app if child is not None]
        return [f"{len(windows)} windows named {WINDOW_TITLE!r}; the application has {found}"]
    window = windows[0]
    if window.getRole() != pyatspi.ROLE_FRAME:
        faults.append(f"the window is a {window.getRoleName()!r}, not a 'frame'")
    else:
        print(f"ok: the window is a frame named {WINDOW_TITLE!r}")
    inside = list(descendants(window))
    for name, role, description in CONTROLS:
        # The entries of a list are named as the list may be: controls
        # are told apart by their role as well.
        found = [item for item in inside if item.name == name and item.getRoleName() in (role, "list item", "menu item")]
        found = [item for item in found if item.getRoleName() == role] if len(found) > 1 else found
        if len(found) != 1:
            faults.append(f"{len(found)} controls named {name!r}")
            continue
        control = found[0]
        problems = []
        if control.getRoleName() != role:
            problems.append(f"role {control.getRoleName()!r}, not {role!r}")
        if control.description != description:
            problems.append(f"description {control.description!r}, not {description!r}")
        if not control.getState().contains(pyatspi.STATE_SHOWING):
            problems.append("not showing")
        if problems:
            faults.append(f"{name!r}: " + "; ".join(problems))
        else:
            print(f"ok: {role} {name!r}, {description!r}")
    for item in inside:
        if item.getState().contains(pyatspi.STATE_FOCUSABLE) and not item.name:
            faults.append(f"a {item.getRoleName()!r} that takes the focus has no name")
    return faults


def in_session(program_path, tmp):
    stop_on_signals()
    server = program = None
    x_log = open(os.path.join(tmp, "xvfb.log"), "w+b")
    program_log = open(os.path.join(tmp, "morbanek.log"), "w+b")
    status = 1
    try:
        tell_bus_a_screen_reader_is_on()
        import pyatspi

        server, display = start_x_server(x_log)
        if display is None:
            print("FAIL: Xvfb did not start", file=sys.stderr)
            return 1
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        # Under AddressSanitizer: libxkbcommon-x11, which Qt's X platform
        # loads, gives strndup buffers of exactly the length it names, with
        # no NUL after them; the sanitizer's strndup reads one byte past, and
        # that is neither ours nor a fault of the library's.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":intercept_strndup=0"
        program = subprocess.Popen([program_path], env=env, cwd=tmp, stdout=program_log, stderr=subprocess.STDOUT)
        app = None
        deadline = time.monotonic() + APPEAR_SECONDS
        while app is None and time.monotonic() < deadline and program.poll() is None:
            app = find_application(pyatspi, program)
            if app is None:
                time.sleep(0.1)
        if app is None:
            ended = program.poll()
            print("FAIL: " + (f"the program ended with status {ended}" if ended is not None else
                              f"the window did not appear at at-spi within {APPEAR_SECONDS} s"), file=sys.stderr)
            return 1
        faults = check_tree(pyatspi, app)
        for fault in faults:
            print(f"FAIL: {fault}", file=sys.stderr)
        status = 1 if faults else 0
    except Stopped as stop:
        print(f"FAIL: stopped by {stop}", file=sys.stderr)
    finally:
        end_process(program)
        end_process(server)
        if status != 0:
            for name, log in (("morbanek", program_log), ("Xvfb", x_log)):
                log.seek(0)
                text = log.read().decode(errors="replace").strip()
                if text:
                    print(f"--- {name}'s output:\n{text}", file=sys.stderr)
        x_log.close()
        program_log.close()
    if status == 0:
        print("all passed")
    return status


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--in-session":
        return in_session(sys.argv[2], sys.argv[3])
    if len(sys.argv) == 4 and sys.argv[1] == "--guard":
        return guard(sys.argv[2], int(sys.argv[3]))
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    return outside(os.path.abspath(sys.argv[1]))


if __name__ == "__main__":
    sys.exit(main())
