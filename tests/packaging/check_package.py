#!/usr/bin/env python3
"""The Debian package as a machine receives it.

check_package.py BUILD_DIR SOURCE_DIR: builds the package of the build tree with CPack, extracts
it into a temporary root and checks its file list, its desktop entry and metadata with the
desktop's own validators, and that lintian reports no error and only the warnings
docs/packaging.md names. Then it starts the extracted client on a virtual X display, with HOME
and the XDG folders in a temporary folder and the program folder read-only: the user's folders
appear, the main window shows, and nothing is written beside the programs.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

APP_ID = "org.pemra.Pemra"
CAPTION = "佩姆（Pemra）V1.0.1 海量试题下载"
EXPECTED = [
    "usr/bin/pemra",
    "usr/lib/pemra/pemra",
    "usr/lib/pemra/PMUpdate",
    "usr/lib/pemra/libpmcode.so",
    "usr/share/pemra/Config.ini",
    "usr/share/pemra/version.cfg",
    "usr/share/pemra/PMClass.pmk",
    "usr/share/pemra/data/main.swf",
    "usr/share/pemra/data/sorry.swf",
    "usr/share/pemra/data/AddClass.dat",
    "usr/share/pemra/data/MyShitiList.dat",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/doc/pemra/copyright",
    "usr/share/doc/pemra/changelog.gz",
    "usr/share/man/man1/pemra.1.gz",
] + [f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (16, 22, 24, 32, 48, 64, 128, 256)]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message, flush=True)
    return condition


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def build_package(build_dir, out_dir):
    built = run(["cmake", "--build", build_dir, "--target", "pemra_package_files", "pemra", "PMUpdate", "pmcode"])
    if built.returncode != 0:
        sys.exit("cannot build the package's files:\n" + built.stdout + built.stderr)
    packed = run(["cpack", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out_dir])
    debs = [f for f in os.listdir(out_dir) if f.endswith(".deb")]
    if packed.returncode != 0 or len(debs) != 1:
        sys.exit("cpack made no package:\n" + packed.stdout + packed.stderr)
    return os.path.join(out_dir, debs[0])


def check_contents(deb, root):
    check(re.fullmatch(r"pemra_\d+\.\d+\.\d+_amd64\.deb", os.path.basename(deb)), f"package name {deb}")
    subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
    for path in EXPECTED:
        check(os.path.lexists(os.path.join(root, path)), f"{path} is in the package")
    check(os.readlink(os.path.join(root, "usr/bin/pemra")) == "../lib/pemra/pemra", "/usr/bin/pemra links the client")
    for folder in ("list", "doc", "swf"):
        check(not os.path.exists(os.path.join(root, "usr/share/pemra", folder)), f"no empty {folder}/ in the defaults")
    fields = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
    for needed in ("libqt6widgets6", "libtesseract", "tesseract-ocr-chi-sim", "tesseract-ocr-eng"):
        check(needed in fields, f"Depends names {needed}: {fields.strip()}")


def check_desktop_files(root):
    entry = os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")
    valid = run(["desktop-file-validate", entry])
    check(valid.returncode == 0 and "error" not in valid.stdout, "desktop-file-validate: " + valid.stdout)
    text = open(entry, encoding="utf-8").read()
    for line in ("Name=佩姆", "Exec=pemra %f", "Categories=Education;Viewer;",
                 "MimeType=application/vnd.adobe.flash.movie;application/x-shockwave-flash;",
                 "StartupWMClass=pemra", f"Icon={APP_ID}"):
        check(line in text.splitlines(), f"the desktop entry has {line}")
    metainfo = os.path.join(root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
    valid = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
    check(valid.returncode == 0, "appstreamcli validate: " + valid.stdout + valid.stderr)


def check_lintian(deb, source_dir):
    report = run(["lintian", "--no-tag-display-limit", deb]).stdout
    errors = [line for line in report.splitlines() if line.startswith("E:")]
    check(not errors, "lintian errors:\n" + "\n".join(errors))
    named = open(os.path.join(source_dir, "docs/packaging.md"), encoding="utf-8").read()
    for line in report.splitlines():
        if line.startswith("W:"):
            tag = line.split()[2]
            check(f"`{tag}`" in named, f"docs/packaging.md names the lintian warning {tag}")


def files_under(folder):
    found = {}
    for base, dirs, names in os.walk(folder):
        for name in dirs + names:
            path = os.path.join(base, name)
            info = os.lstat(path)
            found[path] = (info.st_mode, info.st_size, info.st_mtime_ns)
    return found


def start_display():
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                              stdout=subprocess.PIPE)
    return server, ":" + server.stdout.readline().decode().strip()


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.2)
    return False


def check_first_start(root):
    home = tempfile.mkdtemp(prefix="pemra-home-")
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME")}
    env.update(HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
               XDG_CACHE_HOME=f"{home}/cache", XDG_RUNTIME_DIR=f"{home}/runtime",
               ASAN_OPTIONS="detect_leaks=0")
    os.makedirs(f"{home}/runtime", mode=0o700)
    # The single-instance socket lies in the temporary folder: one of its own keeps the client from
    # handing over to a client this user runs elsewhere on the machine.
    env["TMPDIR"] = f"{home}/tmp"
    os.makedirs(env["TMPDIR"])
    client = os.path.join(root, "usr/bin/pemra")

    answered = run([client, "--version"], env=env)
    check(answered.returncode == 0 and answered.stdout.startswith("pemra 1."), "--version: " + answered.stdout)
    answered = run([client, "--help"], env=env)
    check(answered.returncode == 0 and "FILE.swf" in answered.stdout, "--help: " + answered.stdout)

    usr = os.path.join(root, "usr")
    for base, dirs, names in os.walk(usr):
        for name in dirs + names:
            path = os.path.join(base, name)
            if not os.path.islink(path):
                os.chmod(path, os.lstat(path).st_mode & ~0o222)
    before = files_under(usr)

    server, display = start_display()
    env["DISPLAY"] = display
    process = subprocess.Popen([client], env=env)
    try:
        shown = wait_for(lambda: run(["xdotool", "search", "--onlyvisible", "--name", "^" + CAPTION + "$"],
                                     env=env).stdout.strip() != "", 60)
        check(shown, "the client shows its main window")
        check(run(["xdotool", "search", "--onlyvisible", "--class", "^pemra$"], env=env).stdout.strip() != "",
              "the window's class is the desktop entry's StartupWMClass")
        check(process.poll() is None, "the client runs")
        for path in ("data/pemra/data/main.swf", "data/pemra/PMClass.pmk", "data/pemra/list", "data/pemra/swf",
                     "config/pemra/Config.ini"):
            check(os.path.exists(os.path.join(home, path)), f"the first start made $XDG_{path}")
        config = open(os.path.join(home, "config/pemra/Config.ini"), encoding="gb18030").read()
        check(f"DownDirPath={home}/Downloads/" in config, "downloads go to the user's download folder: " + config)
    finally:
        process.terminate()
        process.wait()
        server.terminate()
        server.wait()
    check(files_under(usr) == before, "nothing was written beside the programs")
    for base, dirs, names in os.walk(usr):
        for name in dirs:
            os.chmod(os.path.join(base, name), 0o755)
    shutil.rmtree(home, ignore_errors=True)


def main():
    build_dir, source_dir = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="pemra-package-") as work:
        deb = build_package(build_dir, os.path.join(work, "out"))
        root = os.path.join(work, "root")
        check_contents(deb, root)
        check_desktop_files(root)
        check_lintian(deb, source_dir)
        check_first_start(root)
        for base, dirs, names in os.walk(root):
            for name in dirs:
                os.chmod(os.path.join(base, name), 0o755)
    if failures:
        sys.exit(f"{len(failures)} check(s) failed")
    print("the package is whole")


main()
