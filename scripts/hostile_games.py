#!/usr/bin/env python3
"""Plays many small generated games against the menus, the log display and
the save files, looking for crashes, sanitizer reports and hangs.

    scripts/hostile_games.py --runner build-asan/korvane-run --count 300 \
        --seed 1 --out /tmp/hostile

Each game is a seeded mix of right-click menus, save-list settings, system
calls, log-display settings, save and load commands with odd slots, registry
and DLL look-ups, and an input file of clicks, right clicks, wheel moves and
keys. A second kind of game loads save files written by the engine after
they were truncated, had bytes flipped or had counts made huge.

A game is a finding when the run prints a sanitizer report, ends by a
signal, does not end within the time limit, or ends with a status other
than 0 (end or stop), 1 (script error), 3 (limit), 4 (missing files) or
5 (input that does not fit). Findings are copied into OUT/findings/.
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys

FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
ACTIONS = ["skip", "reset", "save", "load", "lookback", "windowerase",
           "rmenu", "automode", "end"]
ODD_ACTIONS = ["", "bogus", "SAVE", "lookback2", "8", "-1"]
HEADERS = ["", ";mode800", ";mode400", ";mode320", ";value500"]
KEYS = ["escape", "h", "l", "up", "down", "left", "right", "return",
        "space", "pageup", "pagedown", "tab", "s", "a", "f", "z", "lctrl"]


def odd_text(rng, allow_empty=True):
    kind = rng.randrange(8)
    if kind == 0 and allow_empty:
        return ""
    if kind == 1:
        return "あ" * rng.choice([1, 40, 200])
    if kind == 2:
        return "x" * rng.choice([1, 3, 101, 600])
    if kind == 3:
        # a lone lead byte at the end is written as its half-width form
        return "abc" + rng.choice(["ｱ", "ｶﾞ", "a"])
    if kind == 4:
        return rng.choice(["＜セーブ＞", "しおり", "ロード", "%s%d", "\\n"])
    if kind == 5:
        return "漢字" * rng.randrange(1, 30)
    if kind == 6:
        return "a" + "ア" * rng.randrange(0, 9)
    return rng.choice(["Save", "Load", "Log", "Skip", "End", "?"])


def odd_number(rng):
    return rng.choice([0, 1, 2, 9, 10, 11, 99, 100, 1000, 65535,
                       2147483647, -1, -2, -2147483647, 5, 3])


def odd_slot(rng):
    return rng.choice([0, 1, 2, 9, 10, 99, 100, 999, 2147483647, 1000000,
                       -1, -5, 3, 1, 1, 2])


def colour(rng):
    return rng.choice(["#FFFFFF", "#000000", "#FF00FF", "#123456",
                       "#ffffff", "#808080"])


def quoted(s):
    return '"' + s.replace('"', "") + '"'


def define_section(rng):
    lines = [rng.choice(HEADERS), "*define"]
    if rng.random() < 0.8:
        n = rng.choice([0, 1, 1, 2, 5, 12, 40])
        pairs = []
        for _ in range(n):
            act = rng.choice(ACTIONS + ODD_ACTIONS[:3])
            pairs.append(quoted(odd_text(rng)) + "," + (act or "skip"))
        if pairs:
            lines.append("rmenu " + ",".join(pairs))
    if rng.random() < 0.6:
        lines.append("savename " + ",".join(
            quoted(odd_text(rng)) for _ in range(3)))
    if rng.random() < 0.7:
        lines.append("savenumber %d" % rng.choice(
            [0, 1, 9, 10, 20, 99, 100, 1000, 2147483647, -1, -9]))
    if rng.random() < 0.5:
        lines.append("lookbacksp %d,%d" % (rng.choice([-1, 0, 5, 999, 1000, -7]),
                                           rng.choice([-1, 1, 6, 999, 1000, 2000])))
    if rng.random() < 0.5:
        lines.append("lookbackcolor " + colour(rng))
    if rng.random() < 0.6:
        lines.append("maxkaisoupage %d" % rng.choice(
            [0, 1, 2, 16, 100, 100000, 2147483646, 2147483647, -1, -2]))
    if rng.random() < 0.6:
        vals = [rng.choice([0, 1, 2, 26, 100, 300, 1000, -1, -26])
                for _ in range(4)]
        lines.append("menusetwindow %d,%d,%d,%d,%d,%d,%s" % (
            vals[0], vals[1], vals[2], vals[3], rng.choice([0, 1, 5]),
            rng.choice([0, 1]), rng.choice(['""', colour(rng)])))
    if rng.random() < 0.4:
        lines.append("menuselectcolor %s,%s,%s" % (colour(rng), colour(rng),
                                                   colour(rng)))
    if rng.random() < 0.4:
        n = rng.choice([1, 3, 7])
        lines.append("menuselectvoice " + ",".join(
            quoted(rng.choice(["", "missing.wav", "se\\none.ogg", "x"]))
            for _ in range(n)))
    if rng.random() < 0.3:
        lines.append("windowchip %d" % rng.choice([0, 10, 999, 1000, -1]))
    if rng.random() < 0.15:
        # arguments missing at the end of the line
        lines.append(rng.choice(['rmenu "a"', "rmenu", 'savename "a"',
                                 "lookbacksp 1", "menusetwindow 1,2",
                                 "menuselectcolor #FFFFFF", "savenumber",
                                 'menuselectvoice', 'rmenu "a",', "maxkaisoupage"]))
    for flag in ["usewheel", "automode", "mode_saya"]:
        if rng.random() < 0.6:
            lines.append(flag)
    if rng.random() < 0.5:
        lines.append("loadgosub *" + rng.choice(["lg", "nowhere", "start"]))
    if rng.random() < 0.3:
        lines.append("defaultspeed 0,0,0")
    lines.append("dim ?1[3]")
    lines.append("game")
    return lines


def text_line(rng):
    t = rng.choice(["あいうえお", "かきくけこ", "(漢字/かんじ)です",
                    "abc def", "さしすせそたちつてと" * 3,
                    "ＡＢＣ" * rng.randrange(1, 20)])
    return t + rng.choice(["@", "\\", "@", "\\", ""])


def command_line(rng):
    k = rng.randrange(24)
    if k == 0:
        return "systemcall " + rng.choice(ACTIONS + ODD_ACTIONS)
    if k == 1:
        return "savegame %d" % odd_slot(rng)
    if k == 2:
        return "savegame2 %d,%s" % (odd_slot(rng), quoted(odd_text(rng)))
    if k == 3:
        return "loadgame %d" % odd_slot(rng)
    if k == 4:
        return "savefileexist %%1,%d" % odd_slot(rng)
    if k == 5:
        return "savetime %d,%%2,%%3,%%4,%%5" % odd_slot(rng)
    if k == 6:
        return "getsavestr $1,%d" % odd_slot(rng)
    if k == 7:
        return rng.choice(["saveon", "saveoff"])
    if k == 8:
        return "fileexist %%6,%s" % quoted(rng.choice(
            ["", "0.txt", "nothing.bmp", "..\\..\\etc\\passwd", "a" * 300,
             "registry.txt", "save1.dat"]))
    if k == 9:
        return "getreg $2,%s,%s" % (
            quoted(rng.choice(["sec", "a", ""]) if rng.random() < 0.6 else odd_text(rng)),
            quoted(rng.choice(["key", "a", ""]) if rng.random() < 0.6 else odd_text(rng)))
    if k == 10:
        return "exec_dll %s" % quoted(rng.choice(
            ["", "/", "x.dll", "x.dll/", "lib.dll/arg", "a" * 300 + "/b",
             "missing.dll/get", "/only"]))
    if k == 11:
        return rng.choice(["getret $3", "getret %7", "getret ?1[1]"])
    if k == 12:
        return "lookbackbutton %s" % ",".join(
            quoted(rng.choice(["", "none.bmp", "uoncur.bmp", ":c;x.bmp",
                               ":s/10,10,0;#ff0000"])) for _ in range(4))
    if k == 13:
        return rng.choice(["lookbackflush", "textclear", "texthide",
                           "textshow", "erasetextwindow 1",
                           "erasetextwindow 0", "erasetextwindow 2"])
    if k == 14:
        return "rmode %d" % rng.choice([0, 1])
    if k == 15:
        return rng.choice(["menu_full", "menu_window", "menu_automode"])
    if k == 16:
        return "setwindow %d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,#999999,%d,%d,%d,%d" % (
            rng.choice([0, 8, 600, -5]), rng.choice([0, 16, 470]),
            rng.choice([1, 20, 200, 0]), rng.choice([1, 4, 100, 0]),
            rng.choice([1, 26, 80]), rng.choice([1, 26, 80]),
            rng.choice([0, 2]), rng.choice([0, 4]), rng.choice([0, 20, -1]),
            rng.choice([0, 1]), rng.choice([0, 1]),
            rng.choice([0, 8]), rng.choice([0, 16]),
            rng.choice([631, 639, 1000, 1]), rng.choice([300, 479, 2000, 1]))
    if k == 17:
        return "select %s,*a%d,%s,*b%d" % (quoted(odd_text(rng, False)),
                                          rng.randrange(3),
                                          quoted(odd_text(rng, False)),
                                          rng.randrange(3))
    if k == 18:
        return "saveoff:select \"one\",*a0,\"two\",*b0:saveon"
    if k == 19:
        return rng.choice(["reset", "end", "click", "wait 100",
                           "delay 100", "lsp 5,\":s#ffffff#ff0000ab\",10,10"])
    if k == 20:
        return "csel %s,*a1,%s,*b1" % (quoted(odd_text(rng, False)),
                                      quoted(odd_text(rng, False)))
    if k == 21:
        return "gosub *" + rng.choice(["sub", "lg"])
    if k == 22:
        return "mov %%8,%d:mov $4,%s" % (odd_number(rng), quoted(odd_text(rng)))
    return text_line(rng)


def game_script(rng):
    lines = define_section(rng)
    lines.append("*start")
    lines.append("bg %s,1" % rng.choice(["black", "white", "#405080"]))
    body = rng.randrange(6, 40)
    for _ in range(body):
        lines.append(command_line(rng) if rng.random() < 0.6 else text_line(rng))
    lines.append("end")
    for name in ["a0", "a1", "a2", "b0", "b1", "b2"]:
        lines.append("*" + name)
        for _ in range(rng.randrange(0, 4)):
            lines.append(command_line(rng))
        lines.append("end" if rng.random() < 0.5 else "goto *start")
    lines.append("*sub")
    lines.append(text_line(rng))
    lines.append("return")
    lines.append("*lg")
    lines.append("loadされました@")
    lines.append("return")
    return lines


def input_lines(rng, count):
    out = []
    for _ in range(count):
        k = rng.randrange(10)
        if k == 0:
            out.append("click")
        elif k in (1, 2):
            out.append("right click")
        elif k == 3:
            out.append("wheel " + rng.choice(["up", "down"]))
        elif k == 4:
            out.append("key " + rng.choice(KEYS))
        elif k == 5:
            out.append("move %d,%d" % rng.choice(
                [(0, 0), (423, 317), (0, 317), (423, 0), (500, 500),
                 (212, 159), (173, 165), (65535, 65535), (424, 318), (212, 100), (212, 200)]))
        elif k == 6:
            out.append("wait %d" % rng.choice([1, 1000, 100000]))
        elif k == 7:
            out.append("click x %d" % rng.randrange(1, 6))
        elif k == 8:
            out.append("right click x %d" % rng.randrange(1, 6))
        else:
            out.append("wheel up x %d" % rng.randrange(1, 25))
    return out


def odd_ini(rng, words):
    """A registry or DLL file of odd lines: long, unterminated, without
    quotes or brackets, binary."""
    lines = []
    for _ in range(rng.randrange(0, 12)):
        k = rng.randrange(9)
        w = rng.choice(words)
        if k == 0:
            lines.append(b"[" + w)
        elif k == 1:
            lines.append(b"[" + w + b"]")
        elif k == 2:
            lines.append(b'"' + w + b'" = "' + b"v" * rng.choice([0, 5, 300]) + b'"')
        elif k == 3:
            lines.append(b'"' + w + b'"=')
        elif k == 4:
            lines.append(b"str = \"" + b"s" * rng.choice([0, 3, 400]))
        elif k == 5:
            lines.append(b"ret = " + rng.choice([b"-", b"99999999999", b"12x", b""]))
        elif k == 6:
            lines.append(b"x" * rng.choice([254, 255, 256, 1000]))
        elif k == 7:
            lines.append(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 40))))
        else:
            lines.append(b"\t  ret\t=\t" + str(rng.randrange(-5, 5)).encode())
    return b"\r\n".join(lines) if rng.random() < 0.5 else b"\n".join(lines)


def write_game(d, script_lines, inputs, rng=None):
    os.makedirs(d, exist_ok=True)
    if rng is not None:
        words = [b"", b"a", b"lib.dll", b"x.dll", b"missing.dll", b"sec", b"key"]
        for name in ("registry.txt", "dll.txt"):
            if rng.random() < 0.7:
                with open(os.path.join(d, name), "wb") as f:
                    f.write(odd_ini(rng, words))
    with open(os.path.join(d, "0.txt"), "wb") as f:
        f.write("\n".join(script_lines).encode("cp932", errors="replace") + b"\n")
    with open(os.path.join(d, "game.input"), "w") as f:
        f.write("\n".join(inputs) + "\n")


def run_game(args, d, extra=()):
    out = os.path.join(d, "out")
    shutil.rmtree(out, ignore_errors=True)
    cmd = [args.runner, d if not extra else d, "-i", os.path.join(d, "game.input"),
           "-f", args.font, "--max-steps", "20000",
           "--max-virtual-ms", "36000000", "--max-waits", "1000"]
    cmd += list(extra)
    if "--in-place" not in extra:
        cmd += ["-o", out]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=0")
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           env=env, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return "hang", b""
    err = p.stderr
    if (b"AddressSanitizer" in err or b"runtime error:" in err
            or b"LeakSanitizer" in err):
        return "sanitizer", err
    if p.returncode < 0:
        return "signal %d" % -p.returncode, err
    if p.returncode not in (0, 1, 3, 4, 5):
        return "status %d" % p.returncode, err + p.stdout[-2000:]
    return None, err


def call_stack_offset(data):
    """Where the call-stack block starts in a file with header: past the
    fixed fields, the thousand sprite records and the 200 variables."""
    p = 5

    def text():
        nonlocal p
        p = data.index(b"\0", p) + 1

    def ints(n):
        nonlocal p
        p += 4 * n
    ints(8); text(); text(); ints(2); text(); ints(8); p += 4; ints(5); text()
    ints(6); text(); text(); text(); text(); ints(6); ints(3); ints(3)
    for _ in range(1000):
        text(); ints(5)
    for _ in range(200):
        ints(1); text()
    return p


def corrupt_stack(rng, data):
    """Odd call-stack entries: returns past the script, loops on huge
    variables and steps, counts that do not fit."""
    b = bytearray(data)
    p = call_stack_offset(data)
    n = struct.unpack_from("<i", b, p)[0]
    odd = [0x7FFFFFFF, 0x7FFFFFF0, 1, -1, -0x7FFFFFFF, -0x80000000, 0,
           100000000, -100000000, 3]
    for _ in range(rng.randrange(1, 4)):
        if n > 0:
            i = p + 4 + 4 * rng.randrange(n)
            struct.pack_into("<i", b, i, rng.choice(odd))
    if rng.random() < 0.2:
        struct.pack_into("<i", b, p, rng.choice([n + 1, n - 1, n + 4, 0x3FFFFFFF]))
    return bytes(b), "call stack"


def corrupt(rng, data):
    b = bytearray(data)
    k = rng.randrange(6)
    if k == 5:
        return corrupt_stack(rng, data)
    if k == 0 and len(b) > 1:
        return bytes(b[:rng.randrange(0, len(b))]), "truncated"
    if k == 1:
        for _ in range(rng.randrange(1, 40)):
            i = rng.randrange(len(b))
            b[i] ^= 1 << rng.randrange(8)
        return bytes(b), "flipped"
    if k == 2 and len(b) > 16:
        # a huge count at an int-aligned spot (call stack, pages, strings)
        i = rng.randrange(5, len(b) - 4)
        b[i:i + 4] = struct.pack("<i", rng.choice(
            [0x7FFFFFFF, -1, -0x80000000, 100000000, 1 << 20]))
        return bytes(b), "huge count"
    if k == 3 and len(b) > 8:
        # the page-count fields near the end
        i = len(b) - rng.randrange(8, min(len(b), 400))
        b[i:i + 4] = struct.pack("<i", rng.choice([0x7FFFFFFF, -5, 65536]))
        return bytes(b), "huge tail count"
    # strip the zero bytes: strings without end
    start = rng.randrange(5, max(6, len(b)))
    for i in range(start, min(len(b), start + 2000)):
        if b[i] == 0:
            b[i] = 0x41
    return bytes(b), "unterminated"


def saver_script(header):
    """One script both writes the save files and, run again with the damaged
    files beside it, loads them: the saved positions and call-stack entries
    then point into the script they came from."""
    return [header, "*define", "maxkaisoupage 4", "dim ?1[4]",
            "dim ?2[2][3]", "rmenu \"Load\",load,\"Log\",lookback",
            "usewheel", "game", "*start",
            "fileexist %300,\"load1.txt\"", "fileexist %301,\"load2.txt\"",
            "if %300==1 loadgame 1", "if %301==1 loadgame 2",
            "mov ?1[2],7", "mov $5,\"abc\"",
            "lsp 3,\":s#ffffff#ff0000ab\",10,10",
            "(漢字/かんじ)のページ\\", "二ページ目\\", "三ページ目@",
            "gosub *s", "getsavestr $1,1", "savetime 3,%1,%2,%3,%4", "end",
            "*s", "for %1=1 to 3", "ループ%1@",
            "if %300+%301==0 savegame2 1,\"desc\"",
            "if %300+%301==0 savegame 2", "next", "return"]


def save_seed_games(args, work, header):
    """Runs the saver script once and returns the save files it wrote."""
    d = os.path.join(work, "saver")
    shutil.rmtree(d, ignore_errors=True)
    write_game(d, saver_script(header), ["keep clicking"])
    failure, err = run_game(args, d)
    saves = []
    for name in ["save1.dat", "save2.dat"]:
        p = os.path.join(d, "out", "game", name)
        if os.path.exists(p):
            with open(p, "rb") as f:
                saves.append(f.read())
    if not saves:
        sys.exit("the save-writing game left no save files (%s)\n%s" %
                 (failure, err.decode(errors="replace")[-2000:]))
    return saves


def corrupt_game(rng, d, saves, header):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    kinds = []
    for slot in (1, 2, 3):
        data, kind = corrupt(rng, rng.choice(saves))
        kinds.append(kind)
        with open(os.path.join(d, "save%d.dat" % slot), "wb") as f:
            f.write(data)
    how = rng.randrange(3)
    if how < 2:
        # loadgame from the script
        with open(os.path.join(d, "load%d.txt" % (how + 1)), "w") as f:
            f.write("x\n")
        inputs = input_lines(rng, 20)
    else:
        # the load list of the right-click menu ("Load" of a 3 x 2 menu at
        # 281,212), slot 1-3 of the nine (lines at 86 + 28 x (slot + 1)),
        # then the dialog's yes (column 6 of 20 at 60, line 2 at 198)
        y = [94, 112, 131][rng.randrange(3)]
        inputs = ["right click", "move 190,145", "click",
                  "move 100,%d" % y, "click", "move 150,172", "click"]
        inputs += input_lines(rng, 15)
    write_game(d, saver_script(header), inputs)
    return kinds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--runner", required=True)
    ap.add_argument("--font", default=FONT)
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--corrupt", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--out", default="/tmp/hostile_games")
    args = ap.parse_args()
    args.runner = os.path.abspath(args.runner)
    os.makedirs(args.out, exist_ok=True)
    findings = os.path.join(args.out, "findings")
    shutil.rmtree(findings, ignore_errors=True)
    os.makedirs(findings, exist_ok=True)
    clean = bad = 0

    def record(name, d, failure, err):
        nonlocal clean, bad
        if failure is None:
            clean += 1
            return
        bad += 1
        dest = os.path.join(findings, name)
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(d, dest, ignore=shutil.ignore_patterns("out"))
        with open(os.path.join(dest, "failure.txt"), "wb") as f:
            f.write(failure.encode() + b"\n" + err[-20000:])
        print("%s: %s" % (name, failure), flush=True)

    for i in range(args.count):
        rng = random.Random(args.seed * 1000003 + i)
        d = os.path.join(args.out, "game")
        shutil.rmtree(d, ignore_errors=True)
        write_game(d, game_script(rng), input_lines(rng, rng.randrange(5, 80)), rng)
        failure, err = run_game(args, d, ["--random-choices", str(i)])
        record("game%d-seed%d" % (i, args.seed), d, failure, err)

    headers = [h for h in HEADERS if h != ";value500"]
    seeds = {h: save_seed_games(args, args.out, h) for h in headers} if args.corrupt else {}
    for i in range(args.corrupt):
        rng = random.Random(args.seed * 7000003 + i)
        d = os.path.join(args.out, "corrupt")
        header = headers[i % len(headers)]
        kinds = corrupt_game(rng, d, seeds[header], header)
        failure, err = run_game(args, d, ["--in-place"])
        record("corrupt%d-seed%d-%s" % (i, args.seed, "+".join(kinds)
                                       .replace(" ", "_")), d, failure, err)

    print("%d games clean, %d findings" % (clean, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
