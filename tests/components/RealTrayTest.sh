#!/usr/bin/env bash
# Runs a test program against a real notification area: Xvfb on a free display, the XEmbed tray
# host wmdocker on it, mapped and placed with xdotool (there is no window manager).
#   RealTrayTest.sh PROGRAM [ARGS...]
# Exits 77 (skipped) when one of the tools is missing.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 77; }

# shellcheck source=../support/StartXvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/StartXvfb.sh" 800x600

QT_QPA_PLATFORM=xcb "$(dirname "${BASH_SOURCE[0]}")/../support/WithTrayHost.sh" "$@"
