#!/usr/bin/env bash
# Makes docs/tourcheck-report.png and docs/tourcheck-report-stop.png: the tour
# checker's report page for a copy of the demo tour with four mistakes put in
# (a hotspot off the map, two hotspots on top of each other, a slide due after
# its track's end, a slide cut short), opened in headless chromium.
#   tools/tourcheck-screenshot.sh      (SONAVIA_BUILD names the build folder; default build-test)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SONAVIA_BUILD:-$top/build-test}
bash "$top/tools/install-deps.sh" --screenshot

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$top/examples/demo-tour" "$work/tour"
python3 - "$work/tour/config.txt" <<'PY'
import sys
path = sys.argv[1]
data = open(path, 'rb').read()
data = data.replace(b'X=2140', b'X=2700', 1)                       # stop 7 beyond the 2600-wide map
data = data.replace(b'X=1650\r\nY=1020', b'X=1180\r\nY=720', 1)    # stop 8 on top of stop 1
data = data.replace(b's02b.jpg 00:14', b's02b.jpg 00:34', 1)       # after stop 2's 22 s track
open(path, 'wb').write(data)
PY
cp "$top/tests/fixtures/pictures/truncated-in-scan.jpg" "$work/tour/Images/s03b.jpg"

"$build/sonavia-tourcheck" --html "$work/report" "$work/tour" >/dev/null || true
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1280,5200 \
  --screenshot="$work/page.png" "file://$work/report/index.html" 2>/dev/null
convert "$work/page.png" -crop 1280x1960+0+0 +repage -resize 900x -colors 200 "$top/docs/tourcheck-report.png"
convert "$work/page.png" -crop 1280x880+0+2560 +repage -resize 900x -colors 200 "$top/docs/tourcheck-report-stop.png"
echo "Wrote docs/tourcheck-report.png and docs/tourcheck-report-stop.png"
