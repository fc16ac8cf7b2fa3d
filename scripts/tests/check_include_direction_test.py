#!/usr/bin/env python3
"""The include check itself: run on small trees it must fail where the dependency direction is broken
and pass where it is kept, and it must pass on this project's own tree."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent.parent
CHECKER = ROOT / "scripts" / "check-include-direction"


def check(root: Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True)


def tree(files: dict) -> tempfile.TemporaryDirectory:
    folder = tempfile.TemporaryDirectory()
    for name, text in files.items():
        path = Path(folder.name) / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
    return folder


# The tool's code and what it may stand on; every case below adds one file to it.
TOOL = {
    "platform/subprocess.h": "#pragma once\n",
    "core/json_value.h": '#pragma once\n#include "platform/subprocess.h"\n',
    "battery/battery_reader.h": '#pragma once\n#include "core/json_value.h"\n',
    "engine/velk_info.h": '#pragma once\n#include "battery/battery_reader.h"\n',
    "tool/agent_cli.h": '#pragma once\n#include "engine/velk_info.h"\n#include "core/json_value.h"\n',
    "tool/agent_cli.cpp": '#include "tool/agent_cli.h"\n#include "battery/battery_reader.h"\n'
                          '#include "platform/subprocess.h"\n',
}


class ToolRules(unittest.TestCase):
    def test_the_tool_may_use_engine_battery_core_and_platform(self):
        with tree(TOOL) as root:
            result = check(Path(root))
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_nothing_the_tool_builds_on_includes_the_tools_code(self):
        cases = {
            "core/agent_action.h": "core/",
            "core/tests/agent_action_test.cpp": "core/",
            "engine/velk_actions.cpp": "engine/",
            "battery/alert_rules.h": "battery/",
            "platform/process_image.cpp": "platform/",
        }
        for name, folder in cases.items():
            with self.subTest(name), tree({**TOOL, name: '#include "tool/agent_cli.h"\n'}) as root:
                result = check(Path(root))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f'{name}:1: {folder} may not include tool/: #include "tool/agent_cli.h"',
                              result.stdout)


class ProjectTree(unittest.TestCase):
    def test_the_project_passes(self):
        result = check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
