#!/usr/bin/env bash
# Builds the Debian package of Periscans: installs what is missing, builds in ./build-package
# (Release, without tests and benchmarks) and runs `cpack -G DEB` there. Prints the package's path.
# Arguments go to CMake's configure step, e.g. -DCMAKE_CXX_COMPILER_LAUNCHER=ccache.
# Install it with `sudo apt-get install ./build-package/periscans_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --packages-only
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPERISCANS_TESTS=OFF -DPERISCANS_BENCH=OFF "$@" >/dev/null
cmake --build build-package --parallel "$(nproc)"
# Only the package made now is listed, whatever version an earlier run made.
rm -f build-package/periscans_*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls "$PWD"/build-package/periscans_*.deb
