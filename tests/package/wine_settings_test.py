"""The Wine environment every command that runs the viewer gives it (tools/wine-settings.sh):
the run command with a display and ctest's Wine runner, each started with a stand-in for wine
that records what it was given."""
import os
import stat
import subprocess
import tempfile
import unittest

from desktop import TOP

# Records wine's environment into $RECORD, one NAME=value a line, and whether the locale it is
# given is there while it runs.
FAKE_WINE = """#!/bin/sh
env >"$RECORD"
[ -e "$LOCPATH/$LANG/LC_CTYPE" ] && echo "LOCALE=compiled" >>"$RECORD"
"""
FAKE_WINEPATH = """#!/bin/sh
echo 'Z:\\\\document.psr'
"""


class WineSettings(unittest.TestCase):
    def recorded(self, command, **env):
        """What the stand-in wine saw when command ran, as {name: value}."""
        with tempfile.TemporaryDirectory() as folder:
            tools = os.path.join(folder, "bin")
            os.makedirs(tools)
            for name, text in (("wine", FAKE_WINE), ("winepath", FAKE_WINEPATH)):
                path = os.path.join(tools, name)
                with open(path, "w") as f:
                    f.write(text)
                os.chmod(path, stat.S_IRWXU)
            record = os.path.join(folder, "record")
            environment = {k: v for k, v in os.environ.items()
                           if not k.startswith(("WINE", "PISAREL_", "DISPLAY"))}
            environment.update(PATH=tools + ":" + os.environ["PATH"], RECORD=record,
                               TMPDIR=folder, **env)
            result = subprocess.run(command, cwd=TOP, env=environment, capture_output=True,
                                    text=True, timeout=600)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(record) as f:
                return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)

    def test_every_command_turns_off_menu_entries_and_installers_and_sets_the_locale(self):
        for name, command, env in [
            ("run command with a display",
             ["bash", "tools/run.sh", "examples/sample.psr"], {"DISPLAY": ":404"}),
            ("ctest's Wine runner", ["tools/wine-run.sh", "program.exe"], {}),
        ]:
            seen = self.recorded(command, **env)
            self.assertEqual(seen.get("WINEDLLOVERRIDES"), "mscoree,mshtml,winemenubuilder.exe=",
                             name)
            self.assertEqual(seen.get("WINEDEBUG"), "-all", name)
            self.assertEqual(seen.get("LANG"), "ru_RU.UTF-8", name)
            self.assertEqual(seen.get("LC_ALL"), "ru_RU.UTF-8", name)
            self.assertEqual(seen.get("LOCALE"), "compiled", name)

    def test_a_debugging_channel_asked_for_reaches_wine(self):
        seen = self.recorded(["tools/wine-run.sh", "program.exe"], WINEDEBUG="+file")
        self.assertEqual(seen.get("WINEDEBUG"), "+file")


if __name__ == "__main__":
    unittest.main()
