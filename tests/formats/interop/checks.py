"""What the formats interop checks share: the command line (SOURCE_DIR BUILD_DIR
WORK_DIR, the work folder made afresh and made current), the table fixtures of
tests/table/interop, and failures that are counted and printed as they are found."""
import os
import shutil
import sys


class Checks:
    def __init__(self):
        self.src, self.build, self.work = [os.path.abspath(a) for a in sys.argv[1:4]]
        sys.path.insert(0, os.path.join(self.src, "tests", "table", "interop"))
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        os.chdir(self.work)
        self.tool = os.path.join(self.build, "bin", "quilvara-tool")
        self.failures = []

    def fail(self, msg):
        self.failures.append(msg)
        print("FAIL: " + msg)

    def finish(self, done):
        """Exits 1 when anything failed, else prints what was shown."""
        if self.failures:
            sys.exit(1)
        print(done)
