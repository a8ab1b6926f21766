#!/usr/bin/env bash
# Set-up as for the tests, then stitches the sample scans in examples/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
echo "Stitching examples/scan_*.jpg ..."
picture=$(./build/morvstitch/morvstitch examples/scan_*.jpg)
echo "The stitched picture is $picture"
