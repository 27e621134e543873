#!/usr/bin/env bash
# Fails when a stand-in answer for something the program does not build
# ("... not available yet") is left anywhere under src/: a command word or a
# menu item either does its work or, with nothing installed, what an unknown
# word or an empty seam does. The tree to look at is the argument, by default
# this one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
if grep -rniI "not available yet" "$root/src"; then
  echo "unbuilt: a \"not available yet\" answer is left in src/ (listed above)"
  exit 1
fi
echo "unbuilt: no \"not available yet\" answer in src/"
