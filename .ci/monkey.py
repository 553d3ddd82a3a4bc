#!/usr/bin/env python3
"""Random but plausible user actions against the real program on an X display with a window manager.

Run by .ci/steps/monkey.sh, which starts Xvfb and openbox and passes the program. First a fixed
script pastes from the empty clipboard and selection into each of the four help boxes; a second one
goes through Open linkage..., Save linkage..., Export coupler curve... and Save frame as image...
with paths typed into the file dialogs: fixtures in a scratch home that are corrupt, empty, over
1 MB, a folder, a FIFO or missing, replace questions answered No and Yes, and the window menus'
letters. Then, for each seed, a fixed number of actions drawn from that seed: clicks and drags
anywhere in the program's windows and on its controls, typing numbers and text, keys, right and
middle clicks, quick runs of Back/Submit/Animate/Stop, the window menus and their letters, paths
typed into the file dialogs they open (saves only below out/), closing windows, minimising and
restoring. When the program ends it is started again until the seed's actions are used up; then its
windows are closed one by one until it ends.

Windows are told apart by caption, size, window type and override-redirect: menus, lists and
tooltips carry the program's name like its message boxes do.

A run fails on a crash or any exit code but 0, a sanitizer report in the program's output, a hang
(a window that does not answer a _NET_WM_PING, or no window at all while the program runs), a
window left behind (two pages or two help pages shown at once, or windows still open after the
closing round), a control that is an X window of its own, or a file in the scratch home that
changed without a confirmed save (Qt's own dialog settings, ~/.config/QtProject.conf, aside). The
seed, its settings, the action log and the program's output are printed so that the run can be
replayed with MONKEY_SEEDS=<seed>.
"""
import ctypes
import ctypes.util
import os
import random
import select
import shutil
import stat
import subprocess
import sys
import time

TITLE_CAPTION = "Animation of Stephenson III Six-bar Linkages"  # the title and the animation page
INPUT_CAPTION = "Dimensions of Stephenson III Six-bar Linkages"
HELP_CAPTION = "Help"
ABOUT_CAPTION = "About Kelvara"
FIT_CAPTION = "Fit to points"
# Where the Fit to points dialog has its plot and its Fit (Stop) button, as fractions of its window.
FIT_PLOT = (0.03, 0.03, 0.45, 0.5)
FIT_BUTTON = (0.77, 0.395)
MESSAGE_CAPTION = "quorvel"
FILE_CAPTIONS = {"Open linkage": "open", "Save linkage": "save", "Export coupler curve": "save",
                 "Save frame as image": "save"}
POPUP_TYPES = {"POPUP_MENU", "DROPDOWN_MENU", "COMBO", "NOTIFICATION", "DND"}

# Each page's size in dialog units, to turn the positions of its controls into pixels.
PAGE_UNITS = {
    "title": (314, 253),
    "input": (442, 287),
    "animation": (529, 290),
    "help": (340, 206),
    "about": (235, 79),
}

# Controls by page: name -> (x, y, width, height) in dialog units. Pictures take their image's size,
# which can be smaller than the template's rectangle, so clicks aim near their top-left corner.
FIELD_ORIGINS = [(307, 145), (307, 163), (307, 182), (307, 201), (307, 220), (307, 239), (307, 258),
                 (396, 145), (397, 164), (397, 183), (397, 202), (397, 221), (397, 240)]
FIELDS = {f"field{n + 1}": (x, y, 36, 12) for n, (x, y) in enumerate(FIELD_ORIGINS)}
CONTROLS = {
    "title": {"Continue": (217, 93, 40, 10), "Help": (229, 153, 25, 10)},
    "input": {"Submit": (16, 256, 25, 9), "Clear": (110, 256, 20, 9), "Cancel": (192, 256, 20, 9),
              "Help": (364, 254, 30, 12), "field": None},
    "animation": {"Back": (362, 224, 35, 11), "Exit": (441, 224, 35, 11), "Animate": (362, 196, 35, 11),
                  "Stop": (441, 196, 35, 11), "Help": (404, 253, 30, 12), "speed": (393, 145, 87, 17),
                  "step": (393, 101, 87, 17), "scale": (393, 57, 87, 17)},
    "help": {"box1": (7, 7, 159, 83), "box2": (7, 98, 159, 83), "box3": (174, 7, 159, 83),
             "box4": (174, 98, 159, 83), "OK": (158, 188, 23, 10)},
    "about": {"OK": (178, 7, 50, 14)},
}
# What users type into fields and boxes: ordinary, extreme and malformed numbers, and text.
TEXTS = ["0", "1", "42", "-7.5", "3.14159", "1e308", "-1e308", "1e-320", "1e999", "nan", "inf", "-0",
         "99999999999999999999999", "0.000001", "1,5", " 12 ", "12abc", "abc", "\u00c4\u00d6\u00dc\u00df",
         "\u20ac\u00b5\u00b0", "\u65e5\u672c\u8a9e", "\u0418\u0432\u0430\u043d", "x" * 120, "9" * 60, "1.5e+3",
         "--5", "+.5"]
KEYS = ["Return", "Escape", "Tab", "shift+Tab", "F1", "Menu", "ctrl+v", "shift+Insert", "ctrl+a", "ctrl+c",
        "BackSpace", "Delete", "Up", "Down", "Left", "Right", "space", "Home", "End", "shift+F10", "F10",
        # The command pictures' Alt keys.
        "alt+a", "alt+b", "alt+c", "alt+h", "alt+s", "alt+t", "alt+x"]
BURST = ["Back", "Submit", "Animate", "Stop"]
# The animation page's view square, in dialog units (the square is as wide as the client is tall).
VIEW = (0, 0, 330, 290)
# With "Drag joints" on: J chooses the next joint, the arrows move it, and the history's keys.
JOINT_KEYS = ["j", "Left", "Right", "Up", "Down", "shift+Left", "shift+Up", "ctrl+z", "ctrl+y", "ctrl+shift+z"]
# The access letters of each page's window menu (Escape leaves it closed).
MENU_LETTERS = {"title": "rmsnxca", "input": "rmsnxcolud", "animation": "rmsnxcefpjud", "help": "rmsnxc",
                "about": "rmsnxc"}

# Files in the scratch home's Documents folder, where the file dialogs open, that the file dialogs
# are given: none of them may change unless a save over it was confirmed.
FIXTURES = {
    "corrupt.kelvara": b'{"format": "kelvara", "dimensions": {"a": \x00\xff\xfe garbage',
    "empty.kelvara": b"",
    "large.kelvara": b"{" + b" " * (1024 * 1024 + 10) + b"}",
    "existing.kelvara": b"old content\n",
    "existing.csv": b"old content\n",
    "existing.png": b"old content\n",
}
FOLDER_FIXTURE = "folder.kelvara"  # a folder named like a linkage file
FIFO_FIXTURE = "fifo.kelvara"  # opening it must not block the program
# Written by Qt's file dialog: its history and last folder (documented in the README).
QT_DIALOG_SETTINGS = (".config", os.path.join(".config", "QtProject.conf"))

PING_SECONDS = 15     # a window that does not answer a ping for this long hangs
NO_WINDOW_SECONDS = 20  # the program runs without any window for this long: hang or lost window


class Failure(Exception):
    pass


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


class Display:
    """The few Xlib calls the driver needs itself: sending _NET_WM_PING and reading the answer."""

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XInternAtom"):
            getattr(x, name).restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = x.XPending.argtypes = x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x = x
        # A window that closes between listing and pinging raises BadWindow; Xlib's own handler
        # would end the driver.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(lambda display, error: 0)
        x.XSetErrorHandler(self.handler)
        self.dpy = x.XOpenDisplay(None)
        if not self.dpy:
            raise Failure("cannot open the X display")
        self.root = x.XDefaultRootWindow(self.dpy)
        self.wm_protocols = x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        self.ping_atom = x.XInternAtom(self.dpy, b"_NET_WM_PING", 0)
        # StructureNotifyMask: the toolkit sends its answer to the root window under that mask.
        x.XSelectInput(self.dpy, self.root, 1 << 17)
        self.token = 1000

    def ping(self, window, seconds):
        """True when the window's client answers a _NET_WM_PING within the time."""
        self.token += 1
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.wm_protocols
        event.xclient.format = 32
        event.xclient.l[0] = self.ping_atom
        event.xclient.l[1] = self.token
        event.xclient.l[2] = window
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)
        deadline = time.monotonic() + seconds
        fd = self.x.XConnectionNumber(self.dpy)
        while True:
            while self.x.XPending(self.dpy):
                answer = XEvent()
                self.x.XNextEvent(self.dpy, ctypes.byref(answer))
                c = answer.xclient
                if answer.type == 33 and c.l[0] == self.ping_atom and c.l[1] == self.token and c.l[2] == window:
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], min(left, 0.05))


def xdotool(*args, check=False):
    try:
        done = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure("xdotool " + " ".join(map(str, args)) + " did not return within 20 s")
    if check and done.returncode != 0:
        raise Failure("xdotool " + " ".join(map(str, args)) + " failed: " + done.stderr.strip())
    return done.stdout


WINDOW_TYPES = {}  # window id -> its _NET_WM_WINDOW_TYPE, set once when the window is made


def xwininfo(wid):
    """Caption, the client area's x, y, width and height on the screen, and what tells a popup and a
    native child window from the rest: the window type, override-redirect and the parent window.
    None once it is gone."""
    try:
        done = subprocess.run(["xwininfo", "-id", str(wid), "-children", "-stats"], capture_output=True,
                              text=True, timeout=20, errors="replace")
        if wid not in WINDOW_TYPES and done.returncode == 0:
            WINDOW_TYPES[wid] = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_WINDOW_TYPE"],
                                               capture_output=True, text=True, timeout=20,
                                               errors="replace").stdout
        types = WINDOW_TYPES.get(wid, "")
    except subprocess.TimeoutExpired:
        raise Failure(f"xwininfo or xprop -id {wid} did not return within 20 s")
    if done.returncode != 0:
        return None
    values, name, override, parent = {}, "", False, 0
    for line in done.stdout.splitlines():
        if "Window id:" in line and '"' in line:
            name = line[line.index('"') + 1:line.rindex('"')]
        key, _, value = line.strip().partition(":")
        if key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            values[key] = int(value)
        elif key == "Override Redirect State":
            override = value.strip() == "yes"
        elif key == "Parent window id":
            parent = int(value.split()[0], 16)
    if len(values) < 4:
        return None
    window_types = [t.strip().replace("_NET_WM_WINDOW_TYPE_", "") for t in types.partition("=")[2].split(",")
                    if t.strip()]
    return (name, values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
            values["Height"], window_types, override, parent)


class Window:
    def __init__(self, wid, name, x, y, width, height, types=(), override=False, parent=0):
        self.id, self.name, self.x, self.y, self.width, self.height = wid, name, x, y, width, height
        self.types, self.override, self.parent = list(types), override, parent
        # Menus, combo lists and tooltips are captioned with the program's name like its message
        # boxes; they are told apart by their window type and by override-redirect (Qt 6.4 gives its
        # menus the type NORMAL, but they are never managed by the window manager).
        if "TOOLTIP" in self.types:
            self.kind = "tooltip"
        elif override or any(t in POPUP_TYPES for t in self.types):
            self.kind = "popup"
        elif name in FILE_CAPTIONS:
            # The file dialog's own questions (replace the file? file not found) share its caption.
            self.kind = "file" if height > 250 else "question"
        elif name == INPUT_CAPTION:
            self.kind = "input"
        elif name == TITLE_CAPTION:
            # The two pages share a caption; the animation page is far wider than tall.
            self.kind = "animation" if width > 1.5 * height else "title"
        elif name == HELP_CAPTION:
            self.kind = "help"
        elif name == ABOUT_CAPTION:
            self.kind = "about"
        elif name == FIT_CAPTION:
            self.kind = "fit"
        elif name == MESSAGE_CAPTION and "DIALOG" in self.types:
            self.kind = "message"
        else:
            self.kind = "other"

    def __repr__(self):
        return f"{self.kind} '{self.name}' {self.width}x{self.height}+{self.x}+{self.y}"

    def point(self, fx, fy, rect=None):
        """A point inside the window, or inside a control given in dialog units, at fractions fx, fy."""
        if rect is None:
            return (self.x + int(fx * (self.width - 1)), self.y + int(fy * (self.height - 1)))
        units_w, units_h = PAGE_UNITS[self.kind]
        rx, ry, rw, rh = rect
        px = (rx + fx * rw) * self.width / units_w
        py = (ry + fy * rh) * self.height / units_h
        return (self.x + int(px), self.y + int(py))


class Session:
    """One run of the program, from start to exit."""

    def __init__(self, program, env, log_path):
        # A new client of the X server may be given the window ids of one that has gone.
        WINDOW_TYPES.clear()
        self.log_path = log_path
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([program], env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)

    def running(self):
        return self.process.poll() is None

    def windows(self):
        found = []
        for wid in xdotool("search", "--onlyvisible", "--pid", self.process.pid).split():
            # xwininfo, not xdotool getwindowgeometry: under a reparenting window manager the latter
            # adds the frame's offset twice.
            info = xwininfo(wid)
            if info is not None:
                found.append(Window(int(wid), *info))
        return found

    def output(self):
        if not self.log.closed:
            self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def finish(self, timeout):
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        self.log.close()
        return code

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        self.log.close()


SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: ",
                   "WARNING: AddressSanitizer")


def make_home(path):
    """A scratch home: Documents with the fixtures, and out/ where random saves go."""
    shutil.rmtree(path, ignore_errors=True)
    documents = os.path.join(path, "Documents")
    os.makedirs(os.path.join(documents, FOLDER_FIXTURE))
    os.makedirs(os.path.join(path, "out"))
    for name, content in FIXTURES.items():
        with open(os.path.join(documents, name), "wb") as f:
            f.write(content)
    os.mkfifo(os.path.join(documents, FIFO_FIXTURE))
    return path


def snapshot(home):
    """Every file under home by type, size and modification time; special files are never opened."""
    found = {}
    for folder, dirs, files in os.walk(home):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            rel = os.path.relpath(path, home)
            if stat.S_ISREG(info.st_mode):
                found[rel] = ("file", info.st_size, info.st_mtime_ns)
            else:
                found[rel] = ("folder" if stat.S_ISDIR(info.st_mode) else "special", 0, 0)
    return found


def changed(before, after):
    return sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))


class Monkey:
    def __init__(self, program, seed, actions, workdir, display):
        self.program, self.seed, self.actions, self.display = program, seed, actions, display
        self.rng = random.Random(seed)
        self.workdir = workdir
        self.home = make_home(os.path.join(workdir, f"home{seed}"))
        self.files = snapshot(self.home)
        # A scratch home, so that the file dialogs' typed paths and Qt's own settings stay in it.
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb", HOME=self.home)
        for variable in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
            self.env.pop(variable, None)
        # The Fit to points dialog reads or builds the atlas of linkages in the cache when it opens: a
        # small one, in a cache of the seed's own beside the scratch home, so that the home's files
        # change only by a confirmed save and no build of a million linkages slows the run.
        self.env["XDG_CACHE_HOME"] = os.path.join(workdir, f"cache{seed}")
        self.env["QUORVEL_ATLAS_ENTRIES"] = "2000"
        # Every other seed at 1.5 times the size, where rounding of positions and sizes differs.
        if seed % 2 == 0:
            self.env["QT_SCALE_FACTOR"] = "1.5"
        self.log = []
        self.seen = {}  # the last window seen of each kind
        self.session = None
        self.sessions = 0
        self.start_time = time.monotonic()

    def note(self, text):
        self.log.append(f"{time.monotonic() - self.start_time:7.2f}  {text}")

    def settings(self):
        return f"QT_SCALE_FACTOR={self.env.get('QT_SCALE_FACTOR', '1')}"

    # --- the program's life -------------------------------------------------------------------
    def start(self):
        self.sessions += 1
        path = os.path.join(self.workdir, f"seed{self.seed}-run{self.sessions}.log")
        self.session = Session(self.program, self.env, path)
        self.note(f"start the program (run {self.sessions}, pid {self.session.process.pid})")
        self.wait_for_windows("the title page did not appear")

    def check_ended(self):
        """After the program ended by itself: exit code 0 and nothing from the sanitizers."""
        code = self.session.finish(timeout=30)
        out = self.session.output()
        self.note(f"the program ended with code {code}")
        if code != 0:
            raise Failure(f"the program ended with code {code}" +
                          (" (killed by signal %d)" % -code if code is not None and code < 0 else ""))
        for mark in SANITIZER_MARKS:
            if mark in out:
                raise Failure(f"the program's output holds a sanitizer report ({mark.strip()})")
        self.session = None

    def wait_for_windows(self, why):
        deadline = time.monotonic() + NO_WINDOW_SECONDS
        while time.monotonic() < deadline:
            if not self.session.running():
                return []
            shown = self.session.windows()
            if shown:
                return shown
            time.sleep(0.1)
        raise Failure(f"{why}: no window for {NO_WINDOW_SECONDS} s while the program runs")

    def observe(self):
        """The windows shown after an action, checked for a hang and for windows left behind."""
        if not self.session.running():
            return []
        shown = self.wait_for_windows("hang or lost window")
        self.seen.update((w.kind, w) for w in shown)
        # A control is a child widget drawn in its page's window, never an X window of its own.
        ids = {w.id for w in shown}
        native = [w for w in shown if w.parent in ids]
        if native:
            raise Failure(f"{len(native)} native child window(s) inside the program's windows, "
                          f"such as {native[0]}")
        for w in shown:
            if w.kind in ("popup", "tooltip"):
                continue  # menus and tooltips answer through the page that owns them
            if not self.display.ping(w.id, PING_SECONDS):
                still = [v.id for v in self.session.windows()] if self.session.running() else []
                if w.id in still:
                    raise Failure(f"hang: {w} did not answer a ping within {PING_SECONDS} s")
        for attempt in range(2):
            pages = [w for w in shown if w.kind in ("title", "input", "animation")]
            helps = [w for w in shown if w.kind == "help"]
            if len(pages) <= 1 and len(helps) <= 1:
                return shown
            if attempt == 0:
                time.sleep(1.0)  # a hand-over in progress settles within a moment
                shown = self.session.windows() if self.session.running() else []
        raise Failure(f"window left behind: {shown}")

    def top(self, shown):
        # An open menu or list takes the keys and clicks, whichever window is active.
        popups = [w for w in shown if w.kind == "popup"]
        if popups:
            return popups[-1]
        shown = [w for w in shown if w.kind != "tooltip"] or shown
        active = xdotool("getactivewindow").strip()
        for w in shown:
            if str(w.id) == active:
                return w
        order = ["popup", "question", "message", "file", "about", "help", "fit", "animation", "input", "title",
                 "other", "tooltip"]
        return sorted(shown, key=lambda w: order.index(w.kind))[0]

    # --- files ----------------------------------------------------------------------------------
    def check_files(self, allowed=(), must_change=()):
        """No file under the scratch home changed but those a confirmed save may write (and the
        file dialog's own settings); those in must_change did."""
        now = snapshot(self.home)
        moved = changed(self.files, now)
        self.files = now
        unexpected = [p for p in moved if p not in QT_DIALOG_SETTINGS and not any(
            p == a or p.startswith(a.rstrip("/") + "/") for a in allowed)]
        if unexpected:
            raise Failure(f"files changed without a confirmed save: {unexpected}")
        missing = [p for p in must_change if p not in moved]
        if missing:
            raise Failure(f"a confirmed save did not write {missing}")

    def file_path(self, mode, caption, a, b):
        """A path a user might type into a file dialog. Opening: any fixture, a file saved before, a
        folder, a missing file. Saving: only below out/, so that no fixture is ever saved over."""
        documents = os.path.join(self.home, "Documents")
        out = os.path.join(self.home, "out")
        if mode == "open":
            names = sorted(FIXTURES) + [FOLDER_FIXTURE, FIFO_FIXTURE, "missing.kelvara"]
            saved = sorted(n for n in os.listdir(out) if n.endswith(".kelvara"))
            choices = [os.path.join(documents, n) for n in names] + [os.path.join(out, n) for n in saved]
            return choices[int(a * len(choices))]
        suffixes = {"Save linkage": [".kelvara", ""], "Export coupler curve": [".csv", ".svg", ".CSV"],
                    "Save frame as image": [".png", ".svg", ""]}[caption]
        name = ["one", "two", "missing/three", "..", ""][int(a * 5)]
        return os.path.join(out, name + suffixes[int(b * len(suffixes))] if name else "")

    def give_path(self, dialog, path):
        """Types a path into the dialog's file name field (Alt+N) and accepts it with Return."""
        xdotool("windowactivate", dialog.id)
        time.sleep(0.1)
        self.key("alt+n")
        self.key("ctrl+a")
        self.type_text(path)
        self.key("Return")

    def act_on_file_dialog(self, top, r):
        if top.kind == "question":
            # Return and Escape answer No; Alt+Y replaces a file below out/, Alt+N keeps it.
            self.key(["Return", "Escape", "alt+y", "alt+n"][int(r[1] * 4)])
        elif r[1] < 0.75:
            self.give_path(top, self.file_path(FILE_CAPTIONS[top.name], top.name, r[2], r[3]))
        elif r[1] < 0.95:
            self.key("Escape")
        else:
            self.key("Tab")
        time.sleep(0.3)

    # --- actions --------------------------------------------------------------------------------
    def click(self, point, button=1, what=""):
        self.note(f"click {button} at {point[0]},{point[1]} {what}".rstrip())
        xdotool("mousemove", point[0], point[1], "click", button)

    def key(self, keys):
        self.note(f"key {keys}")
        xdotool("key", "--clearmodifiers", keys)

    def type_text(self, text):
        shown = text if len(text) < 30 else text[:12] + f"...({len(text)} characters)"
        self.note(f"type {shown!r}")
        xdotool("type", "--delay", 4, "--", text)

    def act(self, shown):
        # Every action draws the same numbers whatever the state, so that a replay from the seed
        # keeps in step with the recorded log as long as the program does.
        r = [self.rng.random() for _ in range(7)]
        top = self.top(shown)
        if top.kind in ("file", "question"):
            # Only typed paths, answers and Escape: random clicks in a file dialog could rename or
            # delete files through its own menus.
            self.act_on_file_dialog(top, r)
            return
        controls = CONTROLS.get(top.kind, {})
        kinds = [("control", 30), ("click", 12), ("drag", 5), ("right", 4), ("middle", 5), ("type", 12),
                 ("key", 16), ("burst", 5), ("sketch", 2), ("close", 3), ("minimise", 2), ("wait", 4),
                 ("menu", 6), ("file", 8), ("fit", 3), ("joints", 6)]
        total = sum(weight for _, weight in kinds)
        pick = r[0] * total
        for kind, weight in kinds:
            if pick < weight:
                break
            pick -= weight
        if kind == "control" and controls:
            names = sorted(controls)
            name = names[int(r[1] * len(names))]
            if name == "field":
                name = f"field{1 + int(r[4] * 13)}"
                self.click(top.point(r[2], r[3], FIELDS[name]), what=f"on {top.kind} {name}")
            else:
                self.click(top.point(r[2], r[3], controls[name]), what=f"on {top.kind} {name}")
        elif kind == "menu" and top.kind in MENU_LETTERS:
            # The window menu from the keyboard or the mouse, then one of its letters.
            how = ["shift+F10", "Menu", "right click"][int(r[1] * 3)]
            if how == "right click":
                self.click(top.point(r[2], r[3]), button=3, what=f"in {top.kind}")
            else:
                self.key(how)
            time.sleep(0.3)
            letters = MENU_LETTERS[top.kind]
            pick = int(r[4] * (len(letters) + 1))
            self.key("Escape" if pick == len(letters) else letters[pick])
            if pick < len(letters) and letters[pick] == "n":
                # Minimize: a user brings the window back from the task bar, which Xvfb has not.
                # Without that, a page alone on the screen leaves no window to act on.
                time.sleep(0.3)
                self.note(f"restore {top.kind}")
                xdotool("windowactivate", top.id)
        elif kind == "file" and top.kind in ("input", "animation"):
            # A file dialog: Open or Save linkage by their shortcuts, Export or Save frame from the
            # window menu. What happens in it is the next actions' (act_on_file_dialog).
            if top.kind == "input":
                self.key("ctrl+o" if r[1] < 0.5 else "ctrl+s")
            else:
                self.key("shift+F10")
                time.sleep(0.3)
                self.key("e" if r[1] < 0.5 else "f")
        elif kind == "fit" and top.kind == "input":
            self.fit_round(r)
        elif kind in ("click", "control"):
            targets = [w for w in shown if w.kind not in ("file", "question", "other", "tooltip")] or [top]
            target = targets[int(r[1] * len(targets))]
            self.click(target.point(r[2], r[3]), what=f"in {target.kind}")
        elif kind == "joints" and top.kind == "animation":
            # "Drag joints" switched by its key, the keyboard's drag and the history's keys, or a
            # short drag in the view square, where the joints are, with or without it.
            if r[1] < 0.2:
                self.key("ctrl+d")
            elif r[1] < 0.5:
                for i in range(1 + int(r[6] * 4)):
                    self.key(JOINT_KEYS[int(r[2 + i] * len(JOINT_KEYS))])
            else:
                a = top.point(r[2], r[3], VIEW)
                b = (a[0] + int((r[4] - 0.5) * 80), a[1] + int((r[5] - 0.5) * 80))
                self.note(f"short drag from {a[0]},{a[1]} to {b[0]},{b[1]} in the view")
                xdotool("mousemove", a[0], a[1], "mousedown", 1, "mousemove", (a[0] + b[0]) // 2,
                        (a[1] + b[1]) // 2, "mousemove", b[0], b[1], "mouseup", 1)
        elif kind == "drag":
            a, b = top.point(r[2], r[3]), top.point(r[4], r[5])
            self.note(f"drag from {a[0]},{a[1]} to {b[0]},{b[1]} in {top.kind}")
            xdotool("mousemove", a[0], a[1], "mousedown", 1, "mousemove", (a[0] + b[0]) // 2, (a[1] + b[1]) // 2,
                    "mousemove", b[0], b[1], "mouseup", 1)
        elif kind == "right":
            self.click(top.point(r[2], r[3]), button=3, what=f"in {top.kind}")
        elif kind == "middle":
            self.click(top.point(r[2], r[3]), button=2, what=f"in {top.kind}")
        elif kind == "type":
            if top.kind == "input" and r[1] < 0.7:
                field = f"field{1 + int(r[2] * 13)}"
                self.click(top.point(0.5, 0.5, FIELDS[field]), what=f"on input {field}")
            self.type_text(TEXTS[int(r[3] * len(TEXTS))])
            if r[4] < 0.3:
                self.key("Tab")
        elif kind == "key":
            self.key(KEYS[int(r[1] * len(KEYS))])
        elif kind == "burst" and top.kind in ("input", "animation"):
            # Back, Submit, Animate and Stop in quick succession, wherever the page is by then.
            self.note("burst:")
            for i in range(2 + int(r[1] * 4)):
                name = BURST[int(r[2 + i % 5] * len(BURST) * (i + 1)) % len(BURST)]
                # Where the button's page was last seen: pages open at the same place, so this
                # is where it is or is about to be.
                page = self.seen.get("input" if name == "Submit" else "animation")
                if page is not None:
                    self.click(page.point(0.3, 0.5, CONTROLS[page.kind][name]), what=name)
        elif kind == "sketch" and top.kind == "input":
            # Eight joints clicked into the white area at the left.
            self.note("sketch: eight joints")
            rng = random.Random(int(r[1] * 1e9))
            for _ in range(8):
                self.click(top.point(rng.random() * 0.5, rng.random() * 0.75))
        elif kind == "close":
            if r[1] < 0.5:
                self.note(f"close {top.kind} with alt+F4")
                xdotool("key", "--clearmodifiers", "alt+F4")
            else:
                # The close button at the right of the window manager's title bar.
                self.click((top.x + top.width - 10, top.y - 10), what=f"on the close box of {top.kind}")
        elif kind == "minimise" and top.kind != "popup":
            self.note(f"minimise and restore {top.kind}")
            xdotool("windowminimize", top.id)
            time.sleep(0.3)
            xdotool("windowactivate", top.id)
        else:
            self.note("wait")
            time.sleep(0.3)
        time.sleep(0.05 + 0.2 * r[6])

    def fit_round(self, r):
        """Fit to points from the input page's menu: points clicked on its plot, Fit, and after a
        random moment Stop, Escape, Alt+F4 or the close box, as a user ends a fit early."""
        self.note("fit round:")
        self.key("shift+F10")
        time.sleep(0.3)
        self.key("f")
        dialog, deadline = None, time.monotonic() + 10
        while dialog is None and time.monotonic() < deadline:
            time.sleep(0.2)
            dialog = next((w for w in self.observe() if w.kind == "fit"), None)
        if dialog is None:
            self.note("no Fit to points dialog came")
            return
        rng = random.Random(int(r[1] * 1e9))
        left, top, width, height = FIT_PLOT
        for _ in range(3 + int(r[2] * 8)):
            self.click(dialog.point(left + width * rng.random(), top + height * rng.random()), what="on the plot")
        self.click(dialog.point(*FIT_BUTTON), what="on Fit")
        time.sleep(1.5 * r[3])
        how = ["Stop", "Escape", "alt+F4", "close box"][int(r[4] * 4)]
        if how == "Stop":
            self.click(dialog.point(*FIT_BUTTON), what="on Stop")
        elif how == "close box":
            self.click((dialog.x + dialog.width - 10, dialog.y - 10), what="on the close box of fit")
        else:
            self.key(how)

    def fit_rounds(self):
        """Fit to points eight times from the input page, each fit ended early in one of the four
        ways in turn; after each the input page is back on top (after Stop, once Escape closed the
        dialog) and the program answers."""
        self.start()
        self.wait_kind("title")
        self.page_key("alt+c", "input")
        for round_ in range(8):
            r = [self.rng.random() for _ in range(7)]
            r[4] = (round_ % 4 + 0.5) / 4
            self.fit_round(r)
            time.sleep(0.5)
            top = self.top(self.observe())
            if top.kind == "fit":
                self.key("Escape")
            self.wait_kind("input")
        self.close_all()

    # --- a whole seed ---------------------------------------------------------------------------
    def run_actions(self):
        self.start()
        for _ in range(self.actions):
            if self.session is None or not self.session.running():
                if self.session is not None:
                    self.check_ended()
                self.start()
            shown = self.observe()
            if not shown:
                continue
            self.act(shown)
            # Random saves go below out/ only; nothing else may change.
            self.check_files(allowed=("out/",))
        self.close_all()
        self.check_files(allowed=("out/",))

    def close_all(self):
        """Closes whatever is on top until the program ends: Escape, and alt+F4 now and then."""
        self.note("closing round")
        for round_ in range(40):
            if self.session is None:
                return
            if not self.session.running():
                self.check_ended()
                return
            shown = self.observe()
            if not shown:
                continue
            top = self.top(shown)
            if top.kind != "popup":
                xdotool("windowactivate", top.id)
                time.sleep(0.1)
            if top.kind == "message":
                # The question before unsaved work is dropped: D discards it (a message box
                # without that letter ignores it), so the round ends the program.
                # What follows (Escape or alt+F4) closes whatever the answer left on top.
                self.key("d")
                time.sleep(0.3)
            if round_ % 4 == 3:
                self.note(f"close {top.kind} with alt+F4")
                xdotool("key", "--clearmodifiers", "alt+F4")
            else:
                self.key("Escape")
            time.sleep(0.4)
        raise Failure("window left behind: the program still runs after the closing round with "
                      f"{self.session.windows()}")

    # --- the file dialogs and window menus, step by step --------------------------------------------
    def wait_kind(self, kind, seconds=15, name=None):
        """The window of that kind (and caption) once it is shown and active."""
        deadline = time.monotonic() + seconds
        shown, top = [], None
        while time.monotonic() < deadline:
            if not self.session.running():
                raise Failure(f"the program ended while a {kind} window was awaited")
            shown = self.observe()
            top = self.top(shown)
            if top.kind == kind and (name is None or top.name == name):
                return top
            time.sleep(0.1)
        raise Failure(f"no {kind} window {name or ''} on top within {seconds} s: {top} is, of {shown}")

    def settle_dialog(self, page_kind):
        """After a path was given: answers whatever the dialog or the program says with Return (No
        to a question), closes a dialog that stayed open with Escape, until the page is on top
        again. Returns the kinds of window met on the way."""
        met = []
        for _ in range(100):
            time.sleep(0.3)
            shown = self.observe()
            top = self.top(shown)
            if top.kind == page_kind and not any(w.kind in ("file", "question", "message") for w in shown):
                return met
            met.append(top.kind)
            if top.kind in ("question", "message", "popup"):
                self.key("Return" if top.kind != "popup" else "Escape")
            elif top.kind == "file":
                self.key("Escape")
        raise Failure(f"the {page_kind} page did not come back on top: {met}")

    def through_dialog(self, open_dialog, caption, page_kind, path, answer=None):
        """Opens a file dialog, types a path, answers a question with `answer` if one comes, and
        comes back to the page. Returns the kinds of window met."""
        open_dialog()
        dialog = self.wait_kind("file", name=caption)
        self.give_path(dialog, path)
        met = []
        if answer is not None:
            self.wait_kind("question", name=caption)
            met.append("question")
            self.key(answer)
        return met + self.settle_dialog(page_kind)

    def page_key(self, keys, kind, name=None):
        """A key for the page on top, then the window of `kind` it opens. A page gets the keyboard
        back from the window manager a moment after a box above it closed, and a key it is given
        before that is lost: then the key is given once more."""
        for attempt in range(2):
            page = self.top(self.observe())
            xdotool("windowactivate", "--sync", page.id)
            time.sleep(0.2)
            self.key(keys)
            try:
                return self.wait_kind(kind, seconds=5 if attempt == 0 else 15, name=name)
            except Failure:
                if attempt == 1:
                    raise
                self.note(f"nothing came of {keys}: once more")

    def from_menu(self, letter):
        """Opens the page's window menu with Shift+F10 and chooses an item by its letter."""
        def choose():
            self.page_key("shift+F10", "popup")
            self.key(letter)
        return choose

    def file_dialogs(self):
        """Open, Save, Export and Save frame with typed paths: fixtures that are corrupt, empty, too
        large, a folder, a FIFO or missing are refused with a message and change nothing; a file is
        written only when its save was confirmed, and a replace that was refused keeps it."""
        documents = os.path.join(self.home, "Documents")
        doc = lambda name: os.path.join(documents, name)
        rel = lambda name: os.path.join("Documents", name)
        self.start()
        self.wait_kind("title")
        # The title page's window menu is a menu, not a message box.
        self.page_key("shift+F10", "popup")
        self.key("Escape")
        self.wait_kind("title")
        self.page_key("alt+c", "input")  # Continue
        open_linkage = lambda: self.page_key("ctrl+o", "file", "Open linkage")
        save_linkage = lambda: self.page_key("ctrl+s", "file", "Save linkage")

        met = self.through_dialog(save_linkage, "Save linkage", "input", doc("saved.kelvara"))
        self.check_files(allowed=[rel("saved.kelvara")], must_change=[rel("saved.kelvara")])
        for name in ["corrupt.kelvara", "empty.kelvara", "large.kelvara", FIFO_FIXTURE]:
            met = self.through_dialog(open_linkage, "Open linkage", "input", doc(name))
            if "message" not in met:
                raise Failure(f"opening {name} told the user nothing: {met}")
            self.check_files()
        for name in [FOLDER_FIXTURE, "missing.kelvara", "saved.kelvara"]:
            self.through_dialog(open_linkage, "Open linkage", "input", doc(name))
            self.check_files()
        # Replacing a file: No keeps it, Yes replaces it; Escape in the dialog saves nothing.
        self.through_dialog(save_linkage, "Save linkage", "input", doc("existing.kelvara"), answer="Return")
        self.check_files()
        self.through_dialog(save_linkage, "Save linkage", "input", doc("existing.kelvara"), answer="alt+y")
        self.check_files(allowed=[rel("existing.kelvara")], must_change=[rel("existing.kelvara")])
        save_linkage()
        self.wait_kind("file", name="Save linkage")
        self.key("Escape")
        self.settle_dialog("input")
        self.through_dialog(save_linkage, "Save linkage", "input", doc("nowhere/x.kelvara"))
        self.check_files()

        self.page_key("alt+s", "animation")
        export, frame = self.from_menu("e"), self.from_menu("f")
        self.through_dialog(export, "Export coupler curve", "animation", doc("curve.csv"))
        self.through_dialog(frame, "Save frame as image", "animation", doc("frame.png"))
        self.check_files(allowed=[rel("curve.csv"), rel("frame.png")],
                         must_change=[rel("curve.csv"), rel("frame.png")])
        self.through_dialog(export, "Export coupler curve", "animation", doc("existing.csv"), answer="alt+n")
        self.through_dialog(frame, "Save frame as image", "animation", doc("large.kelvara"), answer="Escape")
        self.through_dialog(export, "Export coupler curve", "animation", doc("nowhere/curve.svg"))
        self.from_menu("p")()  # Copy frame: the clipboard, no file
        self.check_files()
        self.through_dialog(frame, "Save frame as image", "animation", doc("existing.png"), answer="alt+y")
        self.check_files(allowed=[rel("existing.png")], must_change=[rel("existing.png")])
        # Close from the window menu ends the program.
        self.from_menu("c")()
        self.check_ended()
        self.check_files()

    def paste_into_help_boxes(self):
        """From the input page's help: Ctrl+V and a middle click into each box, nothing to paste."""
        self.start()
        shown = self.observe()
        title = self.top(shown)
        self.click(title.point(0.3, 0.5, CONTROLS["title"]["Continue"]), what="on title Continue")
        time.sleep(1.0)
        shown = self.observe()
        self.key("F1")
        for _ in range(50):
            shown = self.observe()
            if any(w.kind == "help" for w in shown):
                break
            time.sleep(0.1)
        help_page = next((w for w in shown if w.kind == "help"), None)
        if help_page is None:
            raise Failure(f"F1 on the input page opened no help page: {shown}")
        for box in ("box1", "box2", "box3", "box4"):
            self.click(help_page.point(0.5, 0.5, CONTROLS["help"][box]), what=f"on help {box}")
            self.key("ctrl+v")
            self.observe()
            self.click(help_page.point(0.6, 0.6, CONTROLS["help"][box]), button=2, what=f"on help {box}")
            time.sleep(0.2)
            if not self.session.running():
                raise Failure(f"pasting into help {box} ended the program")
            self.observe()
        self.close_all()


def main():
    program = sys.argv[1]
    seeds = [int(s) for s in os.environ.get("MONKEY_SEEDS", "1 2 3 4").split()]
    actions = int(os.environ.get("MONKEY_ACTIONS", "70"))
    workdir = os.environ.get("MONKEY_LOGS") or "/tmp"
    display = Display()
    runs = [("paste into every help box", 0, "paste"), ("file dialogs and window menus", 0, "files"),
            ("fits ended early", 0, "fits")]
    runs += [(f"seed {s}", s, "random") for s in seeds]
    failed = False
    for label, seed, mode in runs:
        monkey = Monkey(program, seed, actions, workdir, display)
        began = time.monotonic()
        try:
            if mode == "paste":
                monkey.paste_into_help_boxes()
            elif mode == "files":
                monkey.file_dialogs()
            elif mode == "fits":
                monkey.fit_rounds()
            else:
                monkey.run_actions()
            print(f"monkey: {label} ({monkey.settings()}): {actions if mode == 'random' else 'all'} actions, "
                  f"{monkey.sessions} run(s) of the program, all ended with code 0 in "
                  f"{time.monotonic() - began:.0f} s", flush=True)
            if os.environ.get("MONKEY_VERBOSE"):
                print("\n".join(monkey.log), flush=True)
        except Failure as failure:
            failed = True
            print(f"monkey: FAILED {label} ({monkey.settings()}): {failure}")
            if mode == "random":
                print(f"monkey: replay with MONKEY_SEEDS={seed} .ci/steps/monkey.sh")
            print("--- action log:")
            print("\n".join(monkey.log))
            if monkey.session is not None:
                monkey.session.kill()
                print(f"--- program output ({monkey.session.log_path}), last 80 lines:")
                print("\n".join(monkey.session.output().splitlines()[-80:]))
            sys.stdout.flush()
        finally:
            if monkey.session is not None:
                monkey.session.kill()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
