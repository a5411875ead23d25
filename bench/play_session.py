#!/usr/bin/env python3
# Plays the built game for a while in a real window, as a player would, with
# its sound captured on SDL's disk driver, for loop_capture_check.py's
# --session report:
#
#   play_session.py PROGRAM ASSETS OUT_DIR [--minutes 10] [--wrap "TOOL ARGS"]
#
# PROGRAM and ASSETS are a build's program and assets folder (make build's
# build/release/corvalo and build/release/assets). A private X server of
# 1280 x 800 is started (Xvfb -displayfd), the game is laid out in OUT_DIR
# with the menus check's start-up script over its own (it prints each
# screen's opening and closing and where its buttons stand) and started
# full screen on a fresh profile. A new player registers, then quick play is
# played mode after mode by a player who knows every face (the board trace):
# each mode's first levels are won, Continue starts the next; in Classic
# one life is lost by waiting; Pause, Main menu, Yes, and the next mode,
# until the minutes have passed. OUT_DIR gets capture.raw (44100 Hz S16
# stereo), events.txt (the second of the capture at which each level started
# and ended, by the wall clock), output.txt and the game's log; trace.txt is
# the game's start-up trace. Each button and each move is clicked once,
# when the screen or the board takes clicks (the game's log and the board
# trace say so); a click without an answer is noted with the screen's name
# and the time waited, and that part of the session ends. At the end it prints the program's peak
# resident memory (VmHWM; the machine's load average beside it) and, for each
# level, the time behind the loading screen's curtain: from the screen's
# opening to the level's first frame, less the screen's start and finish
# animations, in wall time and in processor time. --wrap runs the game
# under a tool (heaptrack, say), whose own memory the peak then includes.
import os
import random
import shutil
import subprocess
import sys
import time

MODES = [("Classic", "PanelClassic"), ("Blitz", "PanelBlitz"), ("Strategy", "PanelStrategy"),
         ("Rome", "PanelCradleRome"), ("Joker", "PanelJoker")]
SCORE_CARD = (194, 189)
# The screens that say in the log when they take clicks ("Screen takes
# clicks: ..."), once their curtain, fade or slide has ended; the others
# take clicks as they open.
SAYS_WHEN_IT_TAKES_CLICKS = {
    "scripts/" + name for name in (
        "quickplay.lua", "worldmap.lua", "achievement.lua", "finish_quest.lua", "pause.lua",
        "credits.lua", "goal_panel.lua", "instruction_level.lua", "instructions.lua",
        "quest_panel.lua", "reward.lua")}
SCORE_CARD_TAKES_CLICKS = "Screen takes clicks: scripts/game.lua: topCorvalo"
# A click made once the screen takes clicks is answered within this, or
# never: the session notes the fault and does not click again.
ANSWER_LIMIT = 60


class Session:
    def __init__(self, program, assets, out, minutes, wrap=None):
        self.out = os.path.abspath(out)
        self.minutes = minutes
        self.wrap = wrap.split() if wrap else []
        self.peak_kib = 0
        self.events = []
        self.lay_out(program, assets)

    def lay_out(self, program, assets):
        game = os.path.join(self.out, "game")
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(game)
        shutil.copy(program, os.path.join(game, "corvalo"))
        shutil.copytree(assets, os.path.join(game, "assets"))
        scripts = os.path.join(game, "assets", "scripts")
        os.rename(os.path.join(scripts, "main.lua"), os.path.join(scripts, "game_main.lua"))
        here = os.path.dirname(os.path.abspath(__file__))
        shutil.copy(os.path.join(here, "..", "tests", "data", "menus", "main.lua"), scripts)
        self.game = game
        for d in ("home", "data"):
            os.makedirs(os.path.join(self.out, d))

    # --- the X server and the game -----------------------------------------
    def start(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp"], pass_fds=[w],
                                     stderr=subprocess.DEVNULL)
        os.close(w)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise SystemExit("Xvfb gave no display")
            display += chunk
        os.close(r)
        env = dict(os.environ)
        env.update({"DISPLAY": ":" + display.decode().strip(), "SDL_AUDIODRIVER": "disk",
                    "SDL_DISKAUDIOFILE": os.path.join(self.out, "capture.raw"),
                    "HOME": os.path.join(self.out, "home"),
                    "XDG_DATA_HOME": os.path.join(self.out, "data"),
                    "CORVALO_BOARD_TRACE": os.path.join(self.out, "board.txt"),
                    "CORVALO_STARTUP_TRACE": os.path.join(self.out, "trace.txt")})
        self.env = env
        self.output = open(os.path.join(self.out, "output.txt"), "w")
        self.started = time.monotonic()
        self.proc = subprocess.Popen(self.wrap + [os.path.join(self.game, "corvalo"), "--multiple"],
                                     cwd=self.game, env=env, stdout=self.output,
                                     stderr=subprocess.STDOUT)
        self.window = None
        while not self.window:
            time.sleep(0.3)
            said = subprocess.run(["xdotool", "search", "--name", "^Corvalo$"], env=env,
                                  capture_output=True, text=True).stdout.split()
            self.window = said[0] if said else None
            if self.proc.poll() is not None:
                raise SystemExit("the game ended at start")

    def game_pid(self):
        """The game's process: the one started, or under --wrap its child."""
        if not self.wrap:
            return self.proc.pid
        said = subprocess.run(["pgrep", "-P", str(self.proc.pid), "-x", "corvalo"],
                              capture_output=True, text=True).stdout.split()
        return int(said[0]) if said else None

    def sample_peak(self):
        pid = self.game_pid()
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        self.peak_kib = max(self.peak_kib, int(line.split()[1]))
        except (OSError, TypeError):
            pass

    def report(self):
        print("peak RSS %.1f MiB (load average %s)" % (self.peak_kib / 1024.0,
                                                       " ".join(str(round(x, 1)) for x in os.getloadavg())))
        for line in curtain_times(os.path.join(self.out, "trace.txt")):
            print(line)

    def stop(self):
        self.sample_peak()
        self.report()
        self.xdo("key", "--window", self.window, "alt+F4")
        time.sleep(1.5)
        self.xdo("key", "--window", self.window, "Return")
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.terminate()
            self.proc.wait()
        self.xvfb.terminate()
        self.xvfb.wait()
        with open(os.path.join(self.out, "events.txt"), "w") as f:
            for at, what in self.events:
                f.write("%.1f %s\n" % (at, what))
        return self.proc.returncode

    def xdo(self, *args):
        subprocess.run(["timeout", "10", "xdotool"] + list(args), env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def note(self, what):
        at = time.monotonic() - self.started
        self.events.append((at, what))
        print("%6.1f s  %s" % (at, what), flush=True)

    # --- what the game says --------------------------------------------------
    def text(self):
        self.output.flush()
        with open(os.path.join(self.out, "output.txt"), errors="replace") as f:
            return f.read()

    def count(self, line):
        return self.text().count(line)

    def log(self):
        try:
            with open(os.path.join(self.out, "data", "Halvenmark", "Corvalo", "logfile.txt"),
                      errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    @staticmethod
    def screens_of(log):
        """The screens open, from the log's "Screen opened" and "Screen
        closed" lines (the bottom screen the menu is built into is no
        script's), each with whether it has said it takes clicks; and
        whether the main menu has said so since the last screen closed."""
        screens, menu = [], False
        opened, closed, takes = "Screen opened: ", "Screen closed: ", "Screen takes clicks: "
        for line in log.splitlines():
            at = line.find("Screen ")
            if at < 0:
                continue
            said = line[at:]
            script = "scripts/" in said
            if said.startswith(opened) and script:
                name = said[len(opened):].strip()
                screens.append([name, name not in SAYS_WHEN_IT_TAKES_CLICKS])
            elif said.startswith(closed) and script:
                if screens:
                    screens.pop()
                menu = False
            elif said.startswith(takes):
                name = said[len(takes):].strip()
                if name == "mainmenu":
                    menu = True
                elif screens and name.startswith(screens[-1][0]):
                    screens[-1][1] = True
        return screens, menu

    def top_screen(self):
        screens, _ = self.screens_of(self.log())
        return screens[-1][0] if screens else "mainmenu"

    def input_open(self):
        """Whether the screen standing takes clicks: it said so in the log
        (the menu once its curtains opened), and the input blocker that the
        start-up script prints was last hidden, or none was shown since a
        screen opened or closed."""
        screens, menu = self.screens_of(self.log())
        if not (screens[-1][1] if screens else menu):
            return False
        text = self.text()
        at = text.rfind("\nblocker ")
        if at < 0 or text.find("\nopen ", at) >= 0 or text.find("\nclosed ", at) >= 0:
            return True
        return text.startswith("blocker false", at + 1) or text.startswith("blocker off", at + 1)

    def wait(self, what, condition, limit=60, quiet=False):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if condition():
                return True
            time.sleep(0.05)
        if not quiet:
            self.note("gave up waiting for " + what)
        return False

    def find(self, path):
        """Where the latest screen still open laid out the named window."""
        screens = [[]]
        for line in self.text().splitlines():
            if line.startswith("open "):
                screens.append([])
            elif line.startswith("closed ") and len(screens) > 1:
                screens.pop()
            elif line.startswith("layout "):
                screens[-1].append(line.split())
        for screen in reversed(screens):
            for words in reversed(screen):
                if len(words) >= 7 and (words[1] == path or words[1].endswith("/" + path)):
                    x, y, w, h = map(int, words[2:6])
                    if w < 0 or h < 0:
                        w, h = self.picture_size(words[6])
                    return x + w // 2, y + h // 2
        return None

    def picture_size(self, image):
        try:
            with open(os.path.join(self.game, "assets", image), "rb") as f:
                header = f.read(24)
            return int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
        except OSError:
            return 0, 0

    # --- input ----------------------------------------------------------------
    def fit(self):
        said = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                              env=self.env, capture_output=True, text=True).stdout
        size = dict(line.split("=", 1) for line in said.split() if "=" in line)
        w, h = int(size.get("WIDTH", 1024)), int(size.get("HEIGHT", 768))
        scale = min(w / 1024, h / 768)
        return scale, int((w - 1024 * scale) / 2), int((h - 768 * scale) / 2)

    def click(self, x, y):
        scale, left, top = self.fit()
        sx, sy = int(left + (x + 0.5) * scale), int(top + (y + 0.5) * scale)
        self.xdo("windowfocus", self.window)
        # A press is taken by what the pointer was last seen over: the
        # pointer comes in with a motion first.
        self.xdo("mousemove", "--sync", str(sx - 2), str(sy))
        time.sleep(0.04)
        self.xdo("mousemove", "--sync", str(sx), str(sy))
        time.sleep(0.04)
        self.xdo("mousedown", "1")
        time.sleep(0.06)
        self.xdo("mouseup", "1")

    def click_once(self, what, answered, click):
        """Once the screen takes clicks, one click, and the wait for its
        answer. A click the screen took after it said it takes clicks and
        that gets no answer is the game's fault: noted with the screen's
        name and the time waited, and never made again."""
        if not self.wait("the screen taking clicks, to press " + what,
                         lambda: answered() or self.input_open(), ANSWER_LIMIT):
            return False
        if answered():
            return True
        screen = self.top_screen()
        click()
        clicked = time.monotonic()
        if self.wait(what, answered, ANSWER_LIMIT, quiet=True):
            return True
        self.note("one click on %s got no answer from the screen %s (which took clicks then) "
                  "in %.1f s" % (what, screen, time.monotonic() - clicked))
        return False

    def press(self, path, line):
        """Presses the named button once the screen takes clicks; true once
        its answer, the line printed once more, has come."""
        before = self.count(line)
        if not self.wait("the window " + path + " laid out", lambda: self.find(path), ANSWER_LIMIT):
            return False
        return self.click_once('%s (for "%s")' % (path, line), lambda: self.count(line) > before,
                               lambda: self.click(*self.find(path)))

    # --- the board ------------------------------------------------------------
    def board(self):
        try:
            with open(os.path.join(self.out, "board.txt")) as f:
                lines = f.read().splitlines()
        except OSError:
            return None
        if not lines or lines[-1] != "end" and lines[0] != "closed":
            return None
        if lines[0] == "closed":
            return {"closed": True, "text": "closed"}
        head = lines[0].split()
        b = {"closed": False, "level": int(head[1]), "text": "\n".join(lines)}
        if head[2] == "none":
            b["none"] = True
            return b
        for k, v in zip(head[2::2], head[3::2]):
            b[k] = int(v)
        b["slots"] = []
        for line in lines[1:-1]:
            w = line.split()
            b["slots"].append({"kind": int(w[3]), "open": w[5] == "1", "mark": w[7] == "1",
                               "x": (int(w[9]) + int(w[11])) // 2,
                               "y": (int(w[10]) + int(w[12])) // 2})
        return b

    @staticmethod
    def move(b):
        if b.get("face"):
            return [s for s in b["slots"] if s["open"] and s["kind"] == b["face"]][:1]
        kinds = {}
        for s in b["slots"]:
            if s["open"] and 0 < s["kind"] < 16:
                kinds.setdefault(s["kind"], []).append(s)
        pairs = [sorted(kinds[k], key=lambda s: not s["mark"])[:2] for k in range(1, 9)
                 if len(kinds.get(k, [])) >= 2]
        if pairs:
            return max(pairs, key=lambda p: p[0]["mark"] + p[1]["mark"])
        for k in (11, 12, 13):
            if kinds.get(k):
                return kinds[k][:1]
        if kinds.get(10):
            for k in range(1, 9):
                if kinds.get(k):
                    return [kinds[k][0], kinds[10][0]]
        return []

    def play_level(self, level, idle_first=False):
        """Plays the board standing until it is won, lost or closed (-1: a
        move or a button got no answer). Each move is made once, on a board
        that takes clicks, and the next waits for its answer: the trace
        changed."""
        waiting, moved, clicked = None, 0.0, ""
        idle_until = time.monotonic() + (90 if idle_first else 0)
        end = time.monotonic() + 300
        while time.monotonic() < end:
            b = self.board()
            if b and (b["closed"] or b.get("outcome") in (1, 2)):
                return 0 if b["closed"] else b["outcome"]
            if self.count("open scripts/lose_life.lua") > self.count("closed scripts/lose_life.lua"):
                self.note("life lost")
                if not self.press("wndLoseLife/btnOk", "closed scripts/lose_life.lua"):
                    return -1
                idle_until, waiting = 0, None
                continue
            if waiting is not None:
                if b and b["text"] != waiting:
                    waiting = None
                elif time.monotonic() - moved > ANSWER_LIMIT:
                    self.note("level %d: a move (%s) got no answer from the board, which took "
                              "clicks then, in %.1f s" % (level, clicked, time.monotonic() - moved))
                    return -1
                else:
                    time.sleep(0.05)
                    continue
            if (not b or b.get("none") or not b.get("input") or b.get("busy") or
                    b.get("outcome") or b.get("ended")):
                time.sleep(0.05)
                continue
            if time.monotonic() < idle_until:
                time.sleep(0.2)
                continue
            move = self.move(b)
            if not move:
                time.sleep(0.05)
                continue
            for s in move:
                self.click(s["x"], s["y"])
                time.sleep(random.uniform(0.25, 0.45))
            clicked = ", ".join("kind %d at %d,%d" % (s["kind"], s["x"], s["y"]) for s in move)
            waiting, moved = b["text"], time.monotonic()
        return 0

    # --- the session ------------------------------------------------------------
    def register(self):
        self.wait("the register screen", lambda: self.find("edtName"), 60)
        time.sleep(2)
        self.xdo("type", "--window", self.window, "--delay", "80", "Ann")
        if not (self.press("btnAvatar_girl", "set gAvatarChoice girl") and
                self.press("btnOk", "closed scripts/register.lua: ok")):
            return False
        self.wait("the intro", lambda: self.count("open scripts/cutscene.lua"), 30)
        # Space once at each stop the intro says it waits at, until it ends.
        stop = 'Cut-scene "intro" waits at a stop'
        ended = lambda: self.count("closed scripts/cutscene.lua") > 0
        stops = 1
        while not ended():
            if not self.wait("the intro's stop %d" % stops,
                             lambda: ended() or self.log().count(stop) >= stops, 60, quiet=True):
                self.note("the intro reached neither a stop nor its end in 60 s" if stops == 1
                          else "one Space at stop %d of the intro got no answer (neither its "
                          "next stop nor its end) in 60 s" % (stops - 1))
                return False
            if ended():
                break
            self.xdo("windowfocus", self.window)
            self.xdo("key", "space")
            stops += 1
        return self.wait("the menu", lambda: self.count("menu Ann avatar"), 30)

    def to_menu(self):
        if self.count("open scripts/pause.lua") == self.count("closed scripts/pause.lua"):
            if not self.press("btnPause", "open scripts/pause.lua"):
                return False
        # The pause panel slides in from above: press() clicks once it has
        # said that it has come to rest (a click before could meet How to
        # play passing where Main menu will stand).
        return (self.press("btnMainMenu", "open scripts/confirm.lua") and
                self.press("btnYes", "closed scripts/confirm.lua: yes") and
                self.wait("the menu", lambda: (self.board() or {}).get("closed"), 30))

    def play_mode(self, mode, panel, levels, lose_one):
        """False when a click got no answer: the session ends there."""
        self.note("menu: quick play " + mode)
        if not (self.press("btnQuickPlay", "open scripts/quickplay.lua") and
                self.press(panel + "/btnDifficulty1", "closed scripts/quickplay.lua: play")):
            return False
        level = 0
        for n in range(levels):
            if not self.wait("a board", lambda: (self.board() or {}).get("level", 0) > level and
                             (self.board() or {}).get("input"), 60):
                return False
            level = self.board()["level"]
            self.note("%s level start %d" % (mode, n + 1))
            outcome = self.play_level(level, idle_first=lose_one and n == 0)
            self.note("%s level end %d outcome %d" % (mode, n + 1, outcome))
            if outcome < 0:
                return False
            if outcome != 1 or n + 1 == levels or mode == "Joker":
                break
            # The score card is built once the celebration ends, then slides
            # in; Continue on it, once it has come to rest, starts the next
            # level.
            cards = self.log().count(SCORE_CARD_TAKES_CLICKS)
            if not self.wait("the score card at rest",
                             lambda: self.log().count(SCORE_CARD_TAKES_CLICKS) > cards, 60):
                return False
            place = self.find("btnContinue")
            if not place or not self.click_once(
                    "Continue on the score card",
                    lambda: (self.board() or {}).get("level", 0) > level,
                    lambda: self.click(SCORE_CARD[0] + place[0], SCORE_CARD[1] + place[1])):
                return False
        return self.to_menu()

    def run(self):
        self.start()
        failed = False
        try:
            failed = not self.register()
            rounds = 0
            while not failed and time.monotonic() - self.started < self.minutes * 60:
                for mode, panel in MODES:
                    if time.monotonic() - self.started >= self.minutes * 60:
                        break
                    if not self.play_mode(mode, panel, 2, mode == "Classic" and rounds == 0):
                        failed = True
                        break
                if failed:
                    break
                rounds += 1
            self.note("session cut short by a click without an answer" if failed else
                      "session over")
        finally:
            code = self.stop()
        print("exit code", code)
        return 1 if failed and code == 0 else code


def curtain_times(trace):
    """A line for each level the trace shows loaded: the wall and processor
    seconds behind the curtain (the loading screen's opening to the level's
    first frame, less its start and finish animations)."""
    steps = []
    try:
        with open(trace) as f:
            for line in f:
                w = line.split()
                if len(w) >= 4 and w[-2] == "cpu":
                    steps.append((" ".join(w[1:-2]), float(w[0]), float(w[-1])))
    except OSError:
        return []
    lines, at = [], {}
    for name, wall, cpu in steps:
        at[name] = (wall, cpu)
        if name == "loading screen":
            at = {name: (wall, cpu)}
        if name == "level first frame" and len(at) >= 6:
            def span(a, b):
                return at[b][0] - at[a][0], at[b][1] - at[a][1]
            parts = [span("loading screen", "loading start animation"),
                     span("loading assets", "loading finish animation"),
                     span("loading complete", "level first frame")]
            whole = span("loading screen", "level first frame")
            lines.append("load %d: behind the curtain %.2f s wall, %.2f s processor "
                         "(opening to first frame %.2f s)" %
                         (len(lines) + 1, sum(p[0] for p in parts), sum(p[1] for p in parts),
                          whole[0]))
    return lines


def main():
    args = sys.argv[1:]
    wrap = None
    if "--wrap" in args:
        at = args.index("--wrap")
        wrap = args[at + 1]
        del args[at : at + 2]
    minutes = 10.0
    if "--minutes" in args:
        at = args.index("--minutes")
        minutes = float(args[at + 1])
        del args[at : at + 2]
    if len(args) != 3:
        sys.stderr.write("usage: play_session.py PROGRAM ASSETS OUT_DIR [--minutes M]\n")
        return 2
    return Session(args[0], args[1], args[2], minutes, wrap).run()


if __name__ == "__main__":
    sys.exit(main())
