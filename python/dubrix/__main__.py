"""``python3 -m dubrix``: the command line (see dubrix.cli)."""

import sys

from .cli import main

sys.exit(main())
