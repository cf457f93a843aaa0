#!/usr/bin/env bash
# Installs what is missing (Debian 12), without a prompt; then configures and builds into build/.
# Sourced by run.sh and test.sh: run.sh installs only what building and running the program
# needs; test.sh sets SPISARKA_SETUP=test first and gets the test tools as well.
set -euo pipefail

# Building and running the program. qt6-qpa-plugins holds the display plugins; qt6-translations-l10n
# Qt's own Polish texts (qtbase_pl.qm: file dialogs, standard buttons, context menus).
RUN_PACKAGES=(cmake ninja-build ccache g++ qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc tdsodbc unixodbc
              qt6-qpa-plugins qt6-translations-l10n fonts-dejavu-core)
# Only the tests and their tools: a display for screenshots, an independent .xls reader, PDF
# tools and the SQL Server command-line client.
TEST_PACKAGES=(xvfb xauth python3-xlrd poppler-utils freetds-bin)
TEST_PACKAGES+=(cups printer-driver-cups-pdf)  # printing tests: a real print server with a PDF queue

PACKAGES=("${RUN_PACKAGES[@]}")
if [ "${SPISARKA_SETUP:-run}" = "test" ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The FreeTDS ODBC driver must be registered under the name the program uses by default.
if command -v odbcinst >/dev/null && ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  [ -f /usr/share/tdsodbc/odbcinst.ini ] && odbcinst -i -d -f /usr/share/tdsodbc/odbcinst.ini >/dev/null 2>&1 || true
fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
JOBS="$(nproc 2>/dev/null || echo 2)"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
