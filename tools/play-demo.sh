#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it on the bundled demo tour.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONAVIA_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target sonavia-player skins
# A tour is played from its own folder: the player reads its content from the current folder.
cd "$top/examples/demo-tour"
exec "$top/build/sonavia-player"
