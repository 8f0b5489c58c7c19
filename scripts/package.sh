#!/usr/bin/env bash
# Builds the Debian package of Periscans: installs what is missing, builds in ./build-package
# (Release, without tests and benchmarks) and runs `cpack -G DEB` there. Prints the package's path.
# Install it with `sudo apt-get install ./build-package/periscans_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --packages-only
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPERISCANS_TESTS=OFF -DPERISCANS_BENCH=OFF >/dev/null
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/periscans_*.deb
